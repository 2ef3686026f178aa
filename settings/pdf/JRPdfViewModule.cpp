// The document viewer behind JRPdfModule: Qt PDF's view, in a module of its own so
// that only the screen that shows a document brings it into the process.
#include "settings/screens/JRPdfModule.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>

namespace {

class PdfView : public QPdfView {
public:
    explicit PdfView(QWidget *parent) : QPdfView(parent)
    {
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        setPageSpacing(8);
        setFrameShape(QFrame::NoFrame);
    }
    ~PdfView() override
    {
        // A document closing tells its view: not this one while it is taken apart.
        if (QPdfDocument *shown = document()) {
            setDocument(nullptr);
            delete shown;
        }
    }
};

class JRPdfViewModule : public QObject, public JRPdfModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRPdfModule_iid)
    Q_INTERFACES(JRPdfModule)

public:
    QWidget *createView(QWidget *parent) override { return new PdfView(parent); }

    void setDocument(QWidget *view, const QByteArray &data, std::function<void(int)> done) override
    {
        auto *pdfView = dynamic_cast<PdfView *>(view);
        if (!pdfView) {
            if (done)
                done(0);
            return;
        }
        if (QPdfDocument *old = pdfView->document()) {
            pdfView->setDocument(nullptr);
            delete old;
        }
        // Owned by the view, which lets it go before itself.
        auto *document = new QPdfDocument;
        // The document reads from its device for as long as it is shown.
        auto *buffer = new QBuffer(document);
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        auto reported = std::make_shared<bool>(false);
        const auto report = [document, reported, done] {
            if (*reported)
                return;
            const QPdfDocument::Status status = document->status();
            if (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error)
                return;
            *reported = true;
            if (done)
                done(status == QPdfDocument::Status::Ready ? document->pageCount() : 0);
        };
        connect(document, &QPdfDocument::statusChanged, document, report);
        document->load(buffer);
        pdfView->setDocument(document);
        report();
    }
};

} // namespace

#include "JRPdfViewModule.moc"
