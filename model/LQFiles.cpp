/*
 * Phrases the load and save failures of model files in the program's catalog texts and runs both
 * paths. TLQFileLoad reads the whole file, checks its signature, hands the bytes after it to a
 * TLQValueReader, and Finish reports a reader failure. Open must answer true before Reader or
 * Finish is used. SaveFile checks free space when the format asks for it, then writes atomically.
 */
#include "model/LQFiles.h"

#include "lang/LQLang.h"
#include "platform/Files.h"
#include "platform/MessageSink.h"

namespace {

// Bytes that must stay free beyond the save: 10000 or less refuses it.
constexpr std::uint64_t kSaveReserve = 10000;

QString lead(const QString& text, const QString& path) { return text + QLatin1Char(' ') + path; }

}  // namespace

bool FreeSpaceAbove(const QString& path, std::uint64_t bytes) {
    const std::optional<std::uint64_t> free = lqp::freeSpace(path.toStdString());
    // Free space that cannot be measured counts as enough.
    return !free || *free > bytes;
}

QString WrongSignatureMessage(const TLQFileFormat& format, const QString& path) {
    const QString first = format.WrongSignatureLead.isEmpty() ? LangString(1009) : format.WrongSignatureLead;
    return lead(first, path) + QLatin1Char('\n') + format.WrongSignatureText;
}

QString ReadErrorMessage(const TLQFileFormat& format, const QString& path, const QString& error) {
    const QString first = format.ReadErrorLead.isEmpty() ? LangString(1011) : format.ReadErrorLead;
    return lead(first, path) + QStringLiteral(":\n") + error + QLatin1Char('.');
}

QString WriteErrorMessage(const QString& path, const QString& error) {
    return lead(LangString(1012), path) + QStringLiteral(":\n") + error + QLatin1Char('.');
}

QString NoSpaceMessage(const QString& path) {
    return lead(LangString(1012), path) + QStringLiteral(":\n") + LangString(1082);
}

void ShowWarning(const QString& text) { lqp::showMessage(text.toStdString(), {}, lqp::MsgIcon::Warning); }
void ShowError(const QString& text) { lqp::showMessage(text.toStdString(), {}, lqp::MsgIcon::Error); }

TLQFileLoad::TLQFileLoad(const QString& path, const TLQFileFormat& format, bool showMessages)
    : FPath(path), FFormat(format), FShowMessages(showMessages) {}

void TLQFileLoad::Report(const QString& text, bool warning) {
    // The text is kept even when it is also shown, so ErrorText answers in both modes.
    FErrorText = text;
    if (!FShowMessages) return;
    if (warning) ShowWarning(text);
    else ShowError(text);
}

bool TLQFileLoad::Open() {
    QString error;
    if (!ReadFileBytes(FPath, FData, error)) {
        Report(ReadErrorMessage(FFormat, FPath, error), false);
        return false;
    }
    // Example: for an 8-byte signature with SignificantLength 6, the file must still hold 8 bytes
    // and begin with the first 6, and values start after byte 8 either way. SignificantLength must
    // not exceed the signature's size.
    const qsizetype significant = FFormat.SignificantLength < 0 ? FFormat.Signature.size() : FFormat.SignificantLength;
    if (FData.size() < FFormat.Signature.size() || !FData.startsWith(FFormat.Signature.first(significant))) {
        Report(WrongSignatureMessage(FFormat, FPath), true);
        return false;
    }
    // The view points into FData, which this object owns, so the reader stays valid for the load's
    // life.
    FReader.emplace(QByteArrayView(FData).sliced(FFormat.Signature.size()));
    return true;
}

bool TLQFileLoad::Finish() {
    // FReader exists only after a successful Open.
    if (FReader->Ok()) return true;
    Report(ReadErrorMessage(FFormat, FPath, FReader->ErrorText()), false);
    return false;
}

bool SaveFile(const QString& path, const QByteArray& data, const TLQFileFormat& format, QString& errorText) {
    // Free space is checked before anything is written, so a refused save leaves the old file
    // untouched.
    if (format.CheckFreeSpace && !FreeSpaceAbove(path, kSaveReserve)) {
        errorText = NoSpaceMessage(path);
        return false;
    }
    QString error;
    if (!WriteFileAtomically(path, data, error)) {
        errorText = WriteErrorMessage(path, error);
        return false;
    }
    return true;
}

bool SaveFileReporting(const QString& path, const QByteArray& data, const TLQFileFormat& format) {
    QString errorText;
    if (SaveFile(path, data, format, errorText)) return true;
    ShowError(errorText);
    return false;
}
