#pragma once

#include "net/soap/XmlElement.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace jr::soap {

// Finds the parts of a WSDL document that the envelope builder needs. Every
// lookup answers nothing (a null element, an empty text or list) when the
// document lacks the part.
class WsdlReader {
public:
    WsdlReader() = default;
    explicit WsdlReader(XmlElement root) : m_root(std::move(root)) {}

    // The root element of "<name>.xml": a file path, a Qt resource ":/<name>.xml"
    // or a file beside the executable.
    static XmlElement loadWSDL(const QString &name);

    static XmlElement getChildNodeByNodeName(const QString &name, const XmlElement &parent);
    static QList<XmlElement> getChildrenNodeByNodeName(const QString &name, const XmlElement &parent);

    const XmlElement &root() const { return m_root; }
    XmlElement types() const;
    XmlElement typesSchema() const;
    QString targetNamespace() const;
    QList<XmlElement> typesSchemaElements() const;
    XmlElement getTypesSchemaElementByMethodName(const QString &method) const;
    XmlElement typesSchemaElementComplexType(const QString &method) const;
    XmlElement typesSchemaElementComplexTypeSequence(const QString &method) const;
    QList<XmlElement> typesSchemaElementComplexTypeSequenceElement(const QString &method) const;
    QStringList getMethodParamsByMethodName(const QString &method) const;

    QList<XmlElement> bindings() const;
    // soapType 0: the binding named "...Soap"; any other: "...Soap12".
    XmlElement soapBinding(int soapType) const;
    QList<XmlElement> bindingsOperations(int soapType) const;
    XmlElement bindingsOperation(const QString &method, int soapType) const;
    QString getSoapActionByMethodName(const QString &method, int soapType) const;

    QList<XmlElement> messages() const;
    XmlElement messageName(const QString &method) const;
    XmlElement messagePart(const QString &method) const;
    QString getMessageParametersByMethodName(const QString &method) const;

private:
    XmlElement m_root;
};

} // namespace jr::soap
