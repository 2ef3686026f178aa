/*
 * Builds the XML text of a SOAP request from a WSDL document loaded at construction. The two
 * version entry points differ only in the envelope namespace they pass to build. build asks the
 * WsdlReader for the method's element name, its target namespace and its ordered parameter names,
 * then assembles and serializes a libxml2 tree.
 */
#include "net/soap/SoapUtility.h"

#include <libxml/tree.h>

namespace {
const char kSoap11[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kSoap12[] = "http://www.w3.org/2003/05/soap-envelope";

// This views the bytes as libxml2 text, and the pointer lives only as long as the byte array does.
const xmlChar *x(const QByteArray &b) { return reinterpret_cast<const xmlChar *>(b.constData()); }
} // namespace

SoapUtility::SoapUtility(const QString &name)
    : m_wsdl(jr::soap::WsdlReader::loadWSDL(name))
{
}

QString SoapUtility::buildSoapwithMethodName(const QString &method, const QVariantMap &paras) const
{
    return build(method, paras, kSoap11);
}

QString SoapUtility::buildSoap12withMethodName(const QString &method, const QVariantMap &paras) const
{
    return build(method, paras, kSoap12);
}

QString SoapUtility::getSoapActionByMethodName(const QString &method, int soapType) const
{
    return m_wsdl.getSoapActionByMethodName(method, soapType);
}

QString SoapUtility::build(const QString &method, const QVariantMap &paras, const char *envelopeNamespace) const
{
    const QString elementName = m_wsdl.getMessageParametersByMethodName(method);
    // A method whose "<method>SoapIn" message has no part yields an empty string instead of an
    // envelope.
    if (elementName.isEmpty())
        return {};

    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    xmlNodePtr envelope = xmlNewNode(nullptr, reinterpret_cast<const xmlChar *>("Envelope"));
    xmlNsPtr soap = xmlNewNs(envelope, reinterpret_cast<const xmlChar *>(envelopeNamespace),
                             reinterpret_cast<const xmlChar *>("soap"));
    xmlSetNs(envelope, soap);
    xmlDocSetRootElement(doc, envelope);

    xmlNodePtr header = xmlNewNode(soap, reinterpret_cast<const xmlChar *>("Header"));
    xmlNodePtr body = xmlNewNode(soap, reinterpret_cast<const xmlChar *>("Body"));

    const QByteArray methodName = elementName.toUtf8();
    xmlNodePtr methodNode = xmlNewNode(nullptr, x(methodName));
    const QByteArray target = m_wsdl.targetNamespace().toUtf8();
    // The method element declares the target namespace as its default, with no prefix, so it and
    // its parameter children sit in that namespace.
    xmlSetNs(methodNode, xmlNewNs(methodNode, x(target), nullptr));
    // Parameters follow the WSDL sequence order. Keys of paras that the WSDL does not name are
    // ignored.
    for (const QString &param : m_wsdl.getMethodParamsByMethodName(method)) {
        const QByteArray paramName = param.toUtf8();
        xmlNodePtr child = xmlNewChild(methodNode, nullptr, x(paramName), nullptr);
        // A parameter missing from paras still appears, as an empty element.
        if (paras.contains(param)) {
            // Text nodes escape '<' and '&' themselves.
            const QByteArray value = paras.value(param).toString().toUtf8();
            xmlAddChild(child, xmlNewText(x(value)));
        }
    }
    xmlAddChild(body, methodNode);
    xmlAddChild(envelope, header);
    xmlAddChild(envelope, body);

    xmlBufferPtr buffer = xmlBufferCreate();
    // Only the root element is dumped, so the text has no XML declaration and no indentation.
    xmlNodeDump(buffer, doc, envelope, 0, 0);
    const QString out = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // Freeing the document also frees every node attached to it.
    xmlFreeDoc(doc);
    return out;
}
