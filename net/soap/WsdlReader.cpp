/*
 * Navigates a parsed WSDL document by element names without prefixes, each lookup built on the one
 * before. Parameter names come from types, then schema, then the method's element and its
 * complexType sequence. The soapAction comes from the binding whose name ends in "Soap" or
 * "Soap12", then its operation, then the inner operation. The element name comes from the message
 * "<method>SoapIn" and its part. A missing step gives a null element, and every later step on a
 * null element gives nothing again, so the public getters answer empty instead of failing.
 */
#include "net/soap/WsdlReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace jr::soap {

XmlElement WsdlReader::loadWSDL(const QString &name)
{
    QStringList candidates;
    // Candidates are tried in order: the name as a path, the name with ".xml", a Qt resource, and
    // finally a file beside the executable when an application object exists.
    candidates << name << name + QStringLiteral(".xml") << QStringLiteral(":/") + name + QStringLiteral(".xml");
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name + QStringLiteral(".xml"));
    for (const QString &path : std::as_const(candidates)) {
        QFile file(path);
        // The first file that opens is parsed and returned even when it is not XML, and later
        // candidates are not tried. An empty name skips them all.
        if (!name.isEmpty() && file.exists() && file.open(QIODevice::ReadOnly))
            return XmlElement::parseRoot(file.readAll());
    }
    return {};
}

XmlElement WsdlReader::getChildNodeByNodeName(const QString &name, const XmlElement &parent)
{
    return parent.firstChild(name);
}

QList<XmlElement> WsdlReader::getChildrenNodeByNodeName(const QString &name, const XmlElement &parent)
{
    return parent.children(name);
}

XmlElement WsdlReader::types() const { return m_root.firstChild(QStringLiteral("types")); }
XmlElement WsdlReader::typesSchema() const { return types().firstChild(QStringLiteral("schema")); }
// This is the namespace the method element of an envelope is put in.
QString WsdlReader::targetNamespace() const { return typesSchema().attribute(QStringLiteral("targetNamespace")); }
QList<XmlElement> WsdlReader::typesSchemaElements() const { return typesSchema().children(QStringLiteral("element")); }

XmlElement WsdlReader::getTypesSchemaElementByMethodName(const QString &method) const
{
    for (const XmlElement &e : typesSchemaElements()) {
        // The first schema element whose name matches wins.
        if (e.attribute(QStringLiteral("name")) == method)
            return e;
    }
    return {};
}

XmlElement WsdlReader::typesSchemaElementComplexType(const QString &method) const
{
    return getTypesSchemaElementByMethodName(method).firstChild(QStringLiteral("complexType"));
}

XmlElement WsdlReader::typesSchemaElementComplexTypeSequence(const QString &method) const
{
    return typesSchemaElementComplexType(method).firstChild(QStringLiteral("sequence"));
}

QList<XmlElement> WsdlReader::typesSchemaElementComplexTypeSequenceElement(const QString &method) const
{
    return typesSchemaElementComplexTypeSequence(method).children();
}

QStringList WsdlReader::getMethodParamsByMethodName(const QString &method) const
{
    QStringList names;
    // Every child of the sequence counts, whatever its element name. One without a name attribute
    // adds an empty string.
    for (const XmlElement &e : typesSchemaElementComplexTypeSequenceElement(method))
        names << e.attribute(QStringLiteral("name"));
    return names;
}

QList<XmlElement> WsdlReader::bindings() const { return m_root.children(QStringLiteral("binding")); }

XmlElement WsdlReader::soapBinding(int soapType) const
{
    // The patterns are anchored: "ServiceSoap12" does not match "^.*Soap$", so the two bindings
    // are told apart. The first binding in document order that matches is used.
    static const QRegularExpression soap11(QStringLiteral("^.*Soap$"));
    static const QRegularExpression soap12(QStringLiteral("^.*Soap12$"));
    const QRegularExpression &re = soapType == 0 ? soap11 : soap12;
    for (const XmlElement &b : bindings()) {
        if (re.match(b.attribute(QStringLiteral("name"))).hasMatch())
            return b;
    }
    return {};
}

QList<XmlElement> WsdlReader::bindingsOperations(int soapType) const
{
    return soapBinding(soapType).children(QStringLiteral("operation"));
}

XmlElement WsdlReader::bindingsOperation(const QString &method, int soapType) const
{
    for (const XmlElement &op : bindingsOperations(soapType)) {
        if (op.attribute(QStringLiteral("name")) == method)
            return op;
    }
    return {};
}

QString WsdlReader::getSoapActionByMethodName(const QString &method, int soapType) const
{
    // The inner operation of a binding operation carries the action. A binding operation named
    // "GetList" whose inner operation has soapAction "urn:GetList" gives "urn:GetList".
    return bindingsOperation(method, soapType).firstChild(QStringLiteral("operation")).attribute(QStringLiteral("soapAction"));
}

QList<XmlElement> WsdlReader::messages() const { return m_root.children(QStringLiteral("message")); }

XmlElement WsdlReader::messageName(const QString &method) const
{
    // A method "GetList" looks for the message "GetListSoapIn".
    const QString wanted = method + QStringLiteral("SoapIn");
    for (const XmlElement &m : messages()) {
        if (m.attribute(QStringLiteral("name")) == wanted)
            return m;
    }
    return {};
}

XmlElement WsdlReader::messagePart(const QString &method) const
{
    return messageName(method).firstChild(QStringLiteral("part"));
}

QString WsdlReader::getMessageParametersByMethodName(const QString &method) const
{
    const XmlElement part = messagePart(method);
    if (!part)
        return {};
    // The prefix is dropped: an element "tns:GetList" gives "GetList", one without a colon is kept
    // whole, and a missing attribute splits to a single empty string.
    return part.attribute(QStringLiteral("element")).split(QLatin1Char(':')).last();
}

} // namespace jr::soap
