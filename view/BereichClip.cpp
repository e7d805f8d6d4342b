// The clipboard record of areas. What comes back from the clipboard may come from anywhere,
// so it is read as strictly as a file: every count and length bounded, every value of the
// kind expected, nothing left over; a record that fails anywhere gives no areas at all.
#include <QByteArrayView>

#include "model/LQValues.h"
#include "view/Bereich.h"

namespace {

// The signature, with its NUL.
const QByteArray kSignature("Lumenquiltworks 98 Areas", 25);
// The area record inside is a layout file's, written as for a file named "-" with image
// mode 5 (full image paths).
const QString kRecordPath = QStringLiteral("-");
constexpr int kRecordImageMode = 5;
// A control's properties are a handful of named values.
constexpr int kMaxProperties = 64;

bool isScalar(TValueTag tag) { return tag != TValueTag::List && tag != TValueTag::EndOfList; }

// The control's properties: named values up to the end of their list.
bool skipProperties(TLQValueReader& r) {
    TLQValue value;
    if (!r.ReadValue(value) || value.Tag != TValueTag::List) return r.Fail(QStringLiteral("no property list"));
    for (int i = 0; i <= kMaxProperties; ++i) {
        TLQValue name;
        if (!r.ReadValue(name)) return false;
        if (name.Tag == TValueTag::EndOfList) return true;
        if (name.Tag != TValueTag::Ident && name.Tag != TValueTag::String) return r.Fail(QStringLiteral("property without a name"));
        if (!r.ReadValue(value) || !isScalar(value.Tag)) return r.Fail(QStringLiteral("property without a value"));
    }
    return r.Fail(QStringLiteral("too many properties"));
}

}  // namespace

QByteArray WriteAreaRecords(const std::vector<const TBereich*>& areas) {
    TLQValueWriter w;
    w.WriteRaw(kSignature);
    w.WriteInteger(std::int32_t(areas.size()));
    for (const TBereich* control : areas) {
        const QRect bounds = control->AreaRect();
        w.WriteListBegin();
        const std::pair<const char*, int> numbers[] = {
            {"Left", bounds.x()}, {"Top", bounds.y()}, {"Width", bounds.width()}, {"Height", bounds.height()}};
        for (const auto& [name, value] : numbers) {
            w.WriteIdent(QString::fromLatin1(name));
            w.WriteInteger(value);
        }
        w.WriteIdent(QStringLiteral("Active"));
        w.WriteBoolean(control->Active());
        w.WriteListEnd();
        w.WriteString(QString());
        // A copy is written, so that writing (which settles the cell counts) leaves the area
        // alone; it stays in its template's reach so that placeholders are expanded.
        const TLQTemplateArea& area = control->TmplArea();
        TLQTemplateArea copy(area.Template);
        copy.AssignSharing(area);
        copy.Write(w, kRecordPath, kRecordImageMode);
    }
    return w.Data();
}

bool ReadAreaRecords(const QByteArray& bytes, TLQTemplate& owner, std::vector<std::unique_ptr<TLQTemplateArea>>& areas) {
    if (bytes.size() < kSignature.size() || QByteArrayView(bytes).first(kSignature.size()) != QByteArrayView(kSignature))
        return false;
    TLQValueReader r(QByteArrayView(bytes).sliced(kSignature.size()));
    std::int32_t count = 0;
    if (!r.ReadInteger(count) || count < 1 || count > kMaxPastedAreas) return false;
    std::vector<std::unique_ptr<TLQTemplateArea>> read;
    for (std::int32_t i = 0; i < count; ++i) {
        QString unused;
        if (!skipProperties(r) || !r.ReadString(unused)) return false;
        auto area = std::make_unique<TLQTemplateArea>(&owner);
        if (!area->Read(r, kRecordPath, kTemplateVersion)) return false;
        read.push_back(std::move(area));
    }
    if (!r.Ok() || r.Remaining() != 0) return false;
    areas = std::move(read);
    return true;
}
