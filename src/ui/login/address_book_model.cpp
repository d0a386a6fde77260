/*
 * Holds the login address book's entries in memory. Open loads them from the file, and the
 * destructor writes them back through the file's writer. Add, Replace and Remove edit the list and
 * report a message id, with 0 or true meaning success. Texts are stored as UTF-8 bytes cut to fit
 * the record's text field.
 */
#include "ui/login/address_book_model.h"

#include <algorithm>

namespace ui::login {
namespace {

// The file is written on the program's save queue unless a test passes a writer of its own.
app::CIPRecordFile MakeFile(app::CIPRecordFile::Writer writer) {
  // An empty writer falls back to the queued writer.
  return app::CIPRecordFile(writer ? std::move(writer) : app::CIPRecordFile::QueuedWriter());
}

}  // namespace

AddressBookModel::AddressBookModel(std::filesystem::path file, app::CIPRecordFile::Writer writer,
                                   EntryEditWidths widths)
    : m_file(MakeFile(std::move(writer))), m_path(std::move(file)), m_widths(widths) {}

AddressBookModel::~AddressBookModel() {
  // Saves whatever the list holds, whether or not it changed.
  m_file.Save(m_entries);
}

app::CIPRecordFile::OpenResult AddressBookModel::Open() {
  const auto result = m_file.Open(m_path);
  // The entries are taken from the file whatever Open reported.
  m_entries = m_file.Records();
  return result;
}

int AddressBookModel::Add(const QString& user, const QString& address, const QString& port,
                          const QString& remark) {
  if (user.isEmpty() || address.isEmpty())
    return kMsgEmptyUserOrAddress;
  const auto number = app::ParseIPRecordPort(port.toStdString());
  // Text that fails to parse and port 0 are both refused here.
  if (!number || *number == 0)
    return kMsgPortOutOfRange;
  m_entries.push_back({StoredText(user), StoredText(address), StoredText(remark), *number});
  return 0;
}

int AddressBookModel::Replace(int row, const QString& user, const QString& address,
                              const QString& port, const QString& remark) {
  if (row < 0 || row >= Count())
    return kMsgSelectAnItem;
  const auto number = app::ParseIPRecordPort(port.toStdString());
  // Unlike Add, this accepts port 0 as long as it parses.
  if (!number)
    return kMsgPortOutOfRange;
  app::IPRecord& entry = m_entries[static_cast<std::size_t>(row)];
  // An edit still showing the stored text (as cut to the edit's width) keeps the stored bytes, so
  // a text longer than the edit box is not cut by an unchanged field.
  entry = {EditedText(user, entry.user, m_widths.user),
           EditedText(address, entry.address, m_widths.address),
           EditedText(remark, entry.remark, m_widths.remark), *number};
  return 0;
}

bool AddressBookModel::Remove(int row) {
  if (row < 0 || row >= Count())
    return false;
  m_entries.erase(m_entries.begin() + row);
  return true;
}

QString PortText(const app::IPRecord& entry) {
  return QString::number(entry.port);
}

std::string StoredText(const QString& text) {
  std::string bytes = text.toStdString();
  // Keeps at most kIPRecordTextBytes - 1 bytes, leaving room for the terminator.
  std::size_t length = std::min(bytes.size(), app::kIPRecordTextBytes - 1);
  // Never end inside a character: step back over continuation bytes (10xxxxxx) to its start.
  if (length < bytes.size()) {
    // Example: with room for 2 bytes, "aé" (61 C3 A9) gives bytes[2] = A9, a continuation byte, so
    // length drops to 1 and the result is "a".
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
      --length;
  }
  bytes.resize(length);
  return bytes;
}

std::string EditedText(const QString& edit, const std::string& stored, int editChars) {
  QString shown = QString::fromStdString(stored);
  // A negative width compares the whole stored text. Example: stored "abcdef" with width 4 shows
  // "abcd", so an edit of "abcd" returns "abcdef".
  if (editChars >= 0)
    shown.truncate(editChars);
  return edit == shown ? stored : StoredText(edit);
}

}  // namespace ui::login
