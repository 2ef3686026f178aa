#pragma once

#include "net/soap/WsdlReader.h"

#include <QString>
#include <QVariantMap>

// Builds SOAP 1.1 / 1.2 request envelopes for a web method described by a WSDL document.
class SoapUtility {
public:
    // The WSDL document "<name>.xml" (see WsdlReader::loadWSDL).
    explicit SoapUtility(const QString &name);
    static SoapUtility initFromFile(const QString &name) { return SoapUtility(name); }

    // The envelope as XML text; empty when the document does not describe the method.
    QString buildSoapwithMethodName(const QString &method, const QVariantMap &paras) const;
    QString buildSoap12withMethodName(const QString &method, const QVariantMap &paras) const;
    // soapType 0: SOAP 1.1, any other: SOAP 1.2. Empty when unknown.
    QString getSoapActionByMethodName(const QString &method, int soapType) const;

    const jr::soap::WsdlReader &wsdl() const { return m_wsdl; }

private:
    QString build(const QString &method, const QVariantMap &paras, const char *envelopeNamespace) const;
    jr::soap::WsdlReader m_wsdl;
};
