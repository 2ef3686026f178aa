/*
 * Wraps libxml2 parsing and reading. parseRoot owns the parsed document through a shared_ptr with
 * xmlFreeDoc as deleter. Every element handed out, children included, holds that pointer, so the
 * document lives until its last element goes. All readers answer empty on a null element.
 */
#include "net/soap/XmlElement.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

namespace jr::soap {

XmlElement XmlElement::parseRoot(const QByteArray &bytes)
{
    // xmlReadMemory takes an int length, so larger inputs are refused along with empty ones.
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return {};
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return {};
    // Taking ownership before the root check means the document is freed on that early return too.
    std::shared_ptr<_xmlDoc> owner(doc, xmlFreeDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root)
        return {};
    return XmlElement(owner, root);
}

QString XmlElement::name() const
{
    return m_node ? QString::fromUtf8(reinterpret_cast<const char *>(m_node->name)) : QString();
}

QString XmlElement::attribute(const QString &name) const
{
    if (!m_node)
        return {};
    const QByteArray key = name.toUtf8();
    xmlChar *value = xmlGetProp(m_node, reinterpret_cast<const xmlChar *>(key.constData()));
    if (!value)
        return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return out;
}

QString XmlElement::text() const
{
    if (!m_node)
        return {};
    // The content joins the text of all descendants.
    xmlChar *content = xmlNodeGetContent(m_node);
    const QString out = content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
    xmlFree(content);
    return out;
}

QList<XmlElement> XmlElement::children(const QString &name) const
{
    QList<XmlElement> out;
    if (!m_node)
        return out;
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        // Text, comment and other non-element nodes are skipped. An empty name keeps every
        // element.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        XmlElement element(m_doc, child);
        if (name.isEmpty() || element.name() == name)
            out.append(element);
    }
    return out;
}

XmlElement XmlElement::firstChild(const QString &name) const
{
    const QList<XmlElement> all = children(name);
    return all.isEmpty() ? XmlElement() : all.first();
}

} // namespace jr::soap
