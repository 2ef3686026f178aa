#pragma once

#include <QList>
#include <QString>
#include <memory>

struct _xmlDoc;
struct _xmlNode;

namespace jr::soap {

// A small read-only view over a libxml2 document: an element that keeps its
// document alive. A default-constructed element is "nothing".
class XmlElement {
public:
    XmlElement() = default;

    // Parses bytes (no options beyond dropping blank text and staying offline); nothing when not XML.
    static XmlElement parseRoot(const QByteArray &bytes);

    bool isNull() const { return !m_node; }
    explicit operator bool() const { return m_node; }
    // The name without its namespace prefix.
    QString name() const;
    QString attribute(const QString &name) const;
    QString text() const;
    // Child elements, compared by name without prefix.
    QList<XmlElement> children(const QString &name = {}) const;
    XmlElement firstChild(const QString &name) const;

private:
    XmlElement(std::shared_ptr<_xmlDoc> doc, _xmlNode *node) : m_doc(std::move(doc)), m_node(node) {}
    std::shared_ptr<_xmlDoc> m_doc;
    _xmlNode *m_node = nullptr;
};

} // namespace jr::soap
