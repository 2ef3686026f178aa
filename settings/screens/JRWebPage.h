#pragma once

#include "settings/screens/JRPushedScreen.h"
#include "ui/web/JRWebController.h"


// A web screen pushed on the outer stack: a page of the app's own (the content
// text) or a remote address. Escape, Alt+Left and the mouse's back button go
// back. While a remote page loads the pointer shows that the app is busy.
class JRWebPage : public JRWebController {
    Q_OBJECT
public:
    explicit JRWebPage(QWidget *parent = nullptr);

    // Loaded when the view loads (instead of the content text).
    void setAddress(const QUrl &address) { load(address); }
    bool isLoading() const { return m_loading; }

protected:
    void viewDidLoad() override;

private:
    void setLoading(bool loading);

    bool m_loading = false;
};
