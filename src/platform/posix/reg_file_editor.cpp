/*
 * Edits registry text in memory, line by line. Each line has an entry in three parallel arrays
 * (decoded text, raw UTF-8 bytes, validity flag), and the line methods change all three at the
 * same index to keep them in step. SetDword parses the document into a separate result, picks the
 * place to edit from the line numbers found there, and then makes the change through those
 * methods. They check no ranges, so an index must fit the current text.
 */
#include "platform/posix/reg_file_editor.h"

#include "platform/utf8.h"

namespace fptr::regfile {

// Decodes into a local first, so *document keeps its old content when decoding fails.
bool Document::Decode(const std::string& bytes, Document* document, std::string* error) {
  Document d;
  if (!DecodeText(bytes, &d.text_, error)) return false;
  *document = std::move(d);
  return true;
}

Document Document::Empty() { return Document(); }

void Document::SetLine(size_t index, const std::u16string& text) {
  text_.lines[index] = text;
  text_.raw[index] = Utf8FromWide(text);
  text_.valid[index] = true;
}

// An index equal to the line count appends. A line that lands last also turns finalNewline on.
void Document::InsertLine(size_t index, const std::u16string& text) {
  const auto at = static_cast<std::ptrdiff_t>(index);
  text_.lines.insert(text_.lines.begin() + at, text);
  text_.raw.insert(text_.raw.begin() + at, Utf8FromWide(text));
  text_.valid.insert(text_.valid.begin() + at, true);
  if (index + 1 == text_.lines.size()) text_.finalNewline = true;
}

void Document::RemoveLines(size_t first, size_t count) {
  auto b = static_cast<std::ptrdiff_t>(first);
  auto e = static_cast<std::ptrdiff_t>(first + count);
  text_.lines.erase(text_.lines.begin() + b, text_.lines.begin() + e);
  text_.raw.erase(text_.raw.begin() + b, text_.raw.begin() + e);
  text_.valid.erase(text_.valid.begin() + b, text_.valid.begin() + e);
}

// Escapes the two characters that ParseQuoted unescapes, so a written name reads back unchanged.
std::u16string QuoteString(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

std::u16string FormatDwordLine(const std::u16string& name, uint32_t value) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out = name.empty() ? std::u16string(u"@") : QuoteString(name);
  out += u"=dword:";
  // Goes from the top four bits down and keeps leading zeros: 9600 (0x2580) gives 00002580.
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
  return out;
}

void SetDword(Document* document, Hive hive, const std::u16string& keyPath, const std::u16string& name,
              uint32_t value) {
  ParsedFile parsed = Parse(*document);
  const std::u16string wantedKey = NormalizeKeyPath(keyPath);
  const std::u16string wantedName = FoldCase(name);
  const Assignment* effective = nullptr;
  const Section* lastSection = nullptr;
  for (const Section& section : parsed.sections) {
    if (section.hive != hive || NormalizeKeyPath(section.keyPath) != wantedKey) continue;
    lastSection = &section;
    for (const Assignment& assignment : section.assignments) {
      // No break here: a later match replaces an earlier one, just as the last assignment wins
      // when the store loads the file.
      if (FoldCase(assignment.name) == wantedName) effective = &assignment;
    }
  }
  if (effective) {
    // Replace the assignment in force, keeping the name as written.
    document->SetLine(effective->firstLine, FormatDwordLine(effective->name, value));
    if (effective->lastLine > effective->firstLine) {
      document->RemoveLines(effective->firstLine + 1, effective->lastLine - effective->firstLine);
    }
    return;
  }
  if (lastSection) {
    // Directly after the last parsed value, so comments and blank lines that close the section
    // stay below the new line.
    size_t at = lastSection->assignments.empty() ? lastSection->headerLine + 1
                                                 : lastSection->assignments.back().lastLine + 1;
    document->InsertLine(at, FormatDwordLine(name, value));
    return;
  }
  size_t at = document->lineCount();
  if (at == 0) {
    document->InsertLine(at++, u"Windows Registry Editor Version 5.00");
    document->InsertLine(at++, u"");
  } else if (!document->line(at - 1).empty()) {
    document->InsertLine(at++, u"");
  }
  std::u16string header = u"[";
  header += HiveName(hive);
  header += u'\\';
  header += keyPath;
  header += u']';
  document->InsertLine(at++, header);
  document->InsertLine(at++, FormatDwordLine(name, value));
}

}  // namespace fptr::regfile
