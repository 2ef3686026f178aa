/*
 * Reads and writes XML property lists as nested QVariants. parse checks the outer plist element,
 * then hands its first child to readValue. readValue dispatches on the element name and recurses
 * into arrays and dicts, clearing a shared ok flag on any surprise so the whole parse gives an
 * invalid QVariant. serialize wraps writeValue's output, which chooses an element from the
 * variant's type, in a plist document; readFile and writeFile add the capped file read and the
 * write.
 */
#include "settings/core/PropertyList.h"

#include "platform/core/PrivateFiles.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace jr::plist {

namespace {

// Real lists nest two or three levels; the reader recurses, so a crafted file
// nested deeper would overflow the stack.
constexpr int kMaxDepth = 32;

// Reads the element the reader stands on; ok turns false on anything unexpected.
QVariant readValue(QXmlStreamReader &xml, bool &ok, int depth)
{
    // The root is depth 0, so elements nested 33 levels below it fail the whole read.
    if (depth > kMaxDepth) {
        ok = false;
        return {};
    }
    const QStringView name = xml.name();
    if (name == u"string") {
        return xml.readElementText();
    }
    if (name == u"integer") {
        bool isNumber = false;
        // A non-numeric body such as "abc" clears ok; the value returned with it is discarded by
        // parse.
        const qint64 v = xml.readElementText().trimmed().toLongLong(&isNumber);
        ok = ok && isNumber;
        return v;
    }
    if (name == u"real") {
        bool isNumber = false;
        const double v = xml.readElementText().trimmed().toDouble(&isNumber);
        ok = ok && isNumber;
        return v;
    }
    if (name == u"true" || name == u"false") {
        const bool v = name == u"true";
        // A boolean's empty element must still be stepped past, or the enclosing loop would stand
        // on its end tag.
        xml.skipCurrentElement();
        return v;
    }
    if (name == u"array") {
        QVariantList list;
        while (ok && xml.readNextStartElement())
            list.append(readValue(xml, ok, depth + 1));
        return list;
    }
    if (name == u"dict") {
        QVariantMap map;
        while (ok && xml.readNextStartElement()) {
            // A dict is strictly key, value, key, value; a value with no key in front clears ok.
            if (xml.name() != u"key") {
                ok = false;
                break;
            }
            const QString key = xml.readElementText();
            if (!xml.readNextStartElement()) {
                ok = false;
                break;
            }
            map.insert(key, readValue(xml, ok, depth + 1));
        }
        return map;
    }
    // Data, date and any other element kinds are not read: they clear ok, so the whole file is
    // rejected.
    ok = false;
    xml.skipCurrentElement();
    return {};
}

void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
    // A QStringList converts to a QVariantList, so its strings come out as string elements and
    // read back as a QVariantList.
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant &v : value.toList())
            writeValue(xml, v);
        xml.writeEndElement();
        break;
    }
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        break;
    case QMetaType::Double:
        // Seventeen significant digits are enough for any double to read back to the same value.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    default:
        // Every other type, QString included, is written as its toString text and so reads back as
        // a string.
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    }
}

} // namespace

QVariant parse(const QByteArray &data)
{
    QXmlStreamReader xml(data);
    // The document element must be plist and have a child; that child is the only value read.
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return {};
    // The size cap applies to parsed bytes too, so parse and readFile reject the same oversized
    // input.
    if (data.size() > kMaxFileBytes)
        return {};
    bool ok = true;
    QVariant root = readValue(xml, ok, 0);
    if (!ok || xml.hasError())
        return {};
    return root;
}

QVariant readFile(const QString &path)
{
    QByteArray data;
    // Any status other than Ok, a missing file included, gives an invalid QVariant.
    if (PrivateFiles::readRegular(path, kMaxFileBytes, &data) != PrivateFiles::ReadStatus::Ok)
        return {};
    return parse(data);
}

QByteArray serialize(const QVariant &root)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // Indented output, with the version attribute the plist format carries.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool writeFile(const QString &path, const QVariant &root)
{
    return PrivateFiles::writeRegular(path, serialize(root));
}

} // namespace jr::plist
