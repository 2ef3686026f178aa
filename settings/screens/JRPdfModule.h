#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>

class QWidget;

// Shows PDF documents. The viewer is a module loaded the first time a document is
// shown, so the app starts without it (a document is one screen of the store).
class JRPdfModule {
public:
    virtual ~JRPdfModule() = default;

    // A new view, child of parent, showing nothing yet; pages fit its width.
    virtual QWidget *createView(QWidget *parent) = 0;
    // Shows the document in data. done(pages) once it is read: the page count, or 0
    // when data holds no readable document.
    virtual void setDocument(QWidget *view, const QByteArray &data, std::function<void(int pages)> done) = 0;
};

#define JRPdfModule_iid "org.jrapp.JRPdfModule/1.0"
Q_DECLARE_INTERFACE(JRPdfModule, JRPdfModule_iid)

namespace jr::pdf {

// The module, loaded on the first call (main thread); nullptr when it cannot be
// loaded, loadError() then says why.
JRPdfModule *module();
bool isLoaded();
QString loadError();

} // namespace jr::pdf
