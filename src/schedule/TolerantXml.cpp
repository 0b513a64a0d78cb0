// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/TolerantXml.h"

#include <algorithm>
#include <cstdint>

namespace tarnwell {

namespace {

// Scans hand-edited XML from front to back, hands each readable tag to a callback and records
// damaged pieces with their line. ScanXml runs a temporary Scanner whose loop jumps from '<' to
// '<': what lies between goes to StrayText, and Markup picks a reader by the characters at the
// '<'. The readers share one position and one line counter that have to stay in step, so a move
// that may cross a line break goes through MoveTo. AsUtf8 stands apart: ScanXml does not call it,
// so text in Latin-1 has to be converted beforehand.
constexpr std::size_t kQuoteChars = 24;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up count as name characters, so names in other scripts pass through byte by byte
// without being decoded.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Expects a code point up to 0x10FFFF that is no surrogate; the callers see to that. For 0xE9 the
// second branch gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Resolves the five named entities and character references; anything else
// after '&' (a bare ampersand, as hand-written files often have) stays as
// it is.
std::string Unescape(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // The longest reference worth reading, "&#x10FFFF;", has its ';' nine places after the '&'.
    // The limit keeps a bare '&' from pairing with a ';' far along in the value.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view entity = raw.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [name, c] : kNamed) {
      if (entity == name) {
        out += c;
        done = true;
      }
    }
    if (!done && entity.size() >= 2 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      std::uint32_t cp = 0;
      // At least one digit has to follow the prefix: "#x" has size 2, which is not above 2, so
      // "&#x;" stays as typed.
      bool valid = entity.size() > (hex ? 2u : 1u);
      for (std::size_t k = hex ? 2 : 1; valid && k < entity.size(); ++k) {
        const char c = entity[k];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) valid = false;
        else cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Checked after each digit, so `cp` is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits however many digits follow.
        if (cp > 0x10FFFF) valid = false;
      }
      // Zero and the surrogates have no place in the text as characters; such a reference is left
      // as written.
      if (valid && cp != 0 && (cp < 0xD800 || cp > 0xDFFF)) {
        AppendUtf8(out, cp);
        done = true;
      }
    }
    if (done) {
      // The loop's own ++i then steps over the ';'. Output is not looked at again, so "&amp;lt;"
      // becomes "&lt;" and not "<".
      i = semi;
    } else {
      // Only the '&' is written here; the characters after it are copied by the following rounds,
      // which leaves "&foo;" unchanged.
      out += '&';
    }
  }
  return out;
}

// A short quotation of skipped text for a report, on one line.
std::string Quote(std::string_view text) {
  std::string q;
  for (char c : text.substr(0, kQuoteChars)) q += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  if (text.size() > kQuoteChars) q += "...";
  return "\"" + q + "\"";
}

// Holds a view of the text and references to the callback and the problem list, so all three have
// to outlive it. Between steps `line_` is 1 plus the number of line feeds before `pos_`.
class Scanner {
 public:
  Scanner(std::string_view text, const std::function<void(const XmlTag&)>& onTag, std::vector<XmlProblem>& problems)
      : t_(text), onTag_(onTag), problems_(problems) {}

  void Run() {
    // Skips a UTF-8 byte order mark, which would otherwise be reported as stray text. It holds no
    // line feed, so `line_` needs no change.
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (pos_ < t_.size()) {
      const std::size_t lt = t_.find('<', pos_);
      const std::size_t textEnd = lt == std::string_view::npos ? t_.size() : lt;
      StrayText(textEnd);
      if (lt == std::string_view::npos) break;
      MoveTo(lt);
      // Every branch of Markup moves at least one character past the '<', which is what makes this
      // loop end.
      Markup();
    }
  }

 private:
  void Report(int line, std::string text) { problems_.push_back({line, std::move(text)}); }

  // Moves forward to `to`, counting the lines passed.
  void MoveTo(std::size_t to) {
    // Declaration may ask for one place past the end when no '>' was found; clamping keeps `pos_`
    // within the text. `to` must not lie before `pos_`, as the count runs forward only.
    to = std::min(to, t_.size());
    line_ += static_cast<int>(std::count(t_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                         t_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    pos_ = to;
  }

  // Text between tags carries nothing in a schedule; anything but blanks is
  // a slip of the editor.
  void StrayText(std::size_t end) {
    std::size_t first = pos_;
    while (first < end && IsSpace(t_[first])) ++first;
    if (first < end) {
      // Moves over the blanks first, so that the report names the line of the first stray
      // character and not the line where the gap began.
      MoveTo(first);
      Report(line_, "stray text " + Quote(t_.substr(first, end - first)) + " skipped");
    }
    MoveTo(end);
  }

  // Near the end substr returns a shorter piece, which then compares unequal, so callers need no
  // length check of their own.
  bool At(std::string_view s) const { return t_.substr(pos_, s.size()) == s; }

  // Skips to just after the next '>' (or to the end), reporting `what`.
  void SkipToGreater(const std::string& what) {
    // Reported before moving, so the line is that of the opening '<'.
    Report(line_, what);
    const std::size_t gt = t_.find('>', pos_ + 1);
    MoveTo(gt == std::string_view::npos ? t_.size() : gt + 1);
  }

  void Markup() {
    // The order matters: comments and CDATA sections also begin with "<!", so they have to be
    // tested before the general declaration.
    if (At("<!--")) return Comment();
    if (At("<![CDATA[")) return SkipPast("]]>", "character data not closed; skipped up to the next '>'");
    if (At("<?")) return SkipPast("?>", "processing instruction not closed; skipped up to the next '>'");
    if (At("<!")) return Declaration();
    if (At("</")) return EndTag();
    if (pos_ + 1 < t_.size() && IsNameStart(t_[pos_ + 1])) return StartTag();
    Report(line_, "stray '<' skipped");
    // Passes only the '<'; what follows it is then handled as text between tags, as in "< map".
    MoveTo(pos_ + 1);
  }

  void SkipPast(std::string_view terminator, const std::string& unclosed) {
    // Starts behind the two opening characters, so that the '?' of "<?>" cannot serve as the start
    // of its own "?>".
    const std::size_t end = t_.find(terminator, pos_ + 2);
    if (end == std::string_view::npos) return SkipToGreater(unclosed);
    MoveTo(end + terminator.size());
  }

  // A comment ends at "-->". One that is never closed, or whose end is only
  // found after another comment's start (its own "-->" was mistyped), ends
  // at its first '>' instead, so that it cannot swallow the rest of the file.
  void Comment() {
    const std::size_t end = t_.find("-->", pos_ + 4);
    const std::size_t nextStart = t_.find("<!--", pos_ + 4);
    // In "<!-- a -- > <m/> <!-- b -->" the first "-->" belongs to the second comment. `nextStart`
    // comes before it, so the first comment ends at its own '>' and <m/> is still read.
    if (end != std::string_view::npos && (nextStart == std::string_view::npos || end < nextStart)) {
      MoveTo(end + 3);
      return;
    }
    SkipToGreater("comment not closed with \"-->\"; skipped up to its first '>'");
  }

  void Declaration() {
    // <!DOCTYPE name [ ... ]>: the internal subset may hold '>'.
    const bool doctype = At("<!DOCTYPE");
    std::size_t i = pos_ + 2;
    // Counts open '[': in "<!DOCTYPE a [<!ENTITY b 'c'>]>" the inner '>' is met at depth 1 and
    // passed over, the last one at depth 0 ends the declaration.
    int depth = 0;
    for (; i < t_.size(); ++i) {
      if (t_[i] == '[') ++depth;
      else if (t_[i] == ']') --depth;
      else if (t_[i] == '>' && depth <= 0) break;
    }
    // A DOCTYPE is ordinary in an XML file and is passed over without a report; other declarations
    // are reported.
    if (!doctype) Report(line_, "declaration " + Quote(t_.substr(pos_, i - pos_ + 1)) + " skipped");
    MoveTo(i + 1);
  }

  // Advances `pos_` without MoveTo, which is right only because no name character is a line feed.
  // Returns an empty string when no name character stands at `pos_`; it does not check the first
  // one against IsNameStart.
  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < t_.size() && IsNameChar(t_[pos_])) ++pos_;
    return std::string(t_.substr(start, pos_ - start));
  }

  void SkipSpaces() {
    std::size_t i = pos_;
    while (i < t_.size() && IsSpace(t_[i])) ++i;
    MoveTo(i);
  }

  // After a tag that cannot be read: on to the end of that tag when it is on
  // the same line, else to the next line or '<', whichever comes first.
  void AbandonTag(int line, std::size_t tagStart, const std::string& why) {
    // find gives npos, the largest value, when nothing is found, so the minimum turns that into
    // the end of the text.
    const std::size_t lineEnd = std::min(t_.find('\n', pos_), t_.size());
    const std::size_t nextLt = std::min(t_.find('<', pos_), t_.size());
    const std::size_t gt = t_.find('>', pos_);
    std::size_t resume = std::min(lineEnd, nextLt);
    // A '>' in reach is consumed with the tag. Otherwise scanning resumes on the line feed or the
    // '<' itself: after `<a b="x <c/>` the tag c is still read.
    if (gt != std::string_view::npos && gt < resume) resume = gt + 1;
    Report(line, "tag " + Quote(t_.substr(tagStart, resume - tagStart)) + " skipped: " + why);
    MoveTo(resume);
  }

  // Only the form is checked: whether a start tag of that name is open is left to the receiver of
  // the tags. Blanks are allowed before the '>', anything else there abandons the tag.
  void EndTag() {
    const int line = line_;
    const std::size_t start = pos_;
    MoveTo(pos_ + 2);
    XmlTag tag;
    tag.End = true;
    tag.Line = line;
    tag.Name = Name();
    SkipSpaces();
    if (tag.Name.empty() || pos_ >= t_.size() || t_[pos_] != '>') return AbandonTag(line, start, "not a closing tag");
    MoveTo(pos_ + 1);
    onTag_(tag);
  }

  // Collects the whole tag before calling `onTag_`. A tag abandoned halfway never reaches the
  // callback, and the attributes already read are dropped with it.
  void StartTag() {
    const int line = line_;
    const std::size_t start = pos_;
    MoveTo(pos_ + 1);
    XmlTag tag;
    tag.Line = line;
    tag.Name = Name();
    for (;;) {
      SkipSpaces();
      if (pos_ >= t_.size()) return AbandonTag(line, start, "the file ends inside it");
      const char c = t_[pos_];
      if (c == '>') {
        MoveTo(pos_ + 1);
        break;
      }
      if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '>') {
        tag.SelfClosing = true;
        MoveTo(pos_ + 2);
        break;
      }
      if (c == '<') return AbandonTag(line, start, "no '>' before the next tag");
      // Also catches a '/' that is not followed by '>'. No blank is required between attributes,
      // so `a="1"b="2"` gives two.
      if (!IsNameStart(c)) return AbandonTag(line, start, "unexpected " + Quote(t_.substr(pos_, 1)));
      XmlAttribute attribute;
      // Kept before SkipSpaces, which may cross line breaks while looking for the '='.
      const int attributeLine = line_;
      attribute.Name = Name();
      SkipSpaces();
      if (pos_ >= t_.size() || t_[pos_] != '=') {
        // A name without a value loses only itself.
        Report(attributeLine, "attribute " + attribute.Name + " of <" + tag.Name + "> has no value; ignored");
        // The character that was not '=' has not been consumed, so the loop looks at it afresh:
        // `<a b c="1">` reports b and still reads c.
        continue;
      }
      MoveTo(pos_ + 1);
      SkipSpaces();
      if (pos_ >= t_.size()) return AbandonTag(line, start, "the file ends inside it");
      const char quote = t_[pos_];
      if (quote == '"' || quote == '\'') {
        // A value never spans lines in a schedule: a missing closing quote
        // is found on its own line instead of eating the file.
        std::size_t end = pos_ + 1;
        while (end < t_.size() && t_[end] != quote && t_[end] != '\n' && t_[end] != '<') ++end;
        // `pos_` still stands on the opening quote here, so AbandonTag looks for the tag's end
        // within the unfinished value. A raw '<' stops the value too; it has to be written as
        // "&lt;".
        if (end >= t_.size() || t_[end] != quote) {
          return AbandonTag(line, start, "the value of " + attribute.Name + " has no closing quote");
        }
        attribute.Value = Unescape(t_.substr(pos_ + 1, end - pos_ - 1));
        MoveTo(end + 1);
      } else {
        // Unquoted, as people type it: up to a blank or the tag's end.
        std::size_t end = pos_;
        // A '/' belongs to the value unless '>' follows directly: `a=b/c/>` gives "b/c" and a
        // self-closing tag.
        while (end < t_.size() && !IsSpace(t_[end]) && t_[end] != '>' && t_[end] != '<' &&
               !(t_[end] == '/' && end + 1 < t_.size() && t_[end + 1] == '>')) {
          ++end;
        }
        attribute.Value = Unescape(t_.substr(pos_, end - pos_));
        MoveTo(end);
      }
      // Repeated names are all kept, in file order; XmlTag::Attribute then finds the first.
      tag.Attributes.push_back(std::move(attribute));
    }
    onTag_(tag);
  }

  std::string_view t_;
  const std::function<void(const XmlTag&)>& onTag_;
  std::vector<XmlProblem>& problems_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII, so two-byte
  // sequences need no range check further down.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Tested before the following bytes are read. A sequence cut off by the end of the text counts
  // as invalid.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects what the lead byte alone cannot: overlong forms such as E0 80 80, surrogates, and
  // values above 0x10FFFF such as F4 90 80 80.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

}  // namespace

// Compares exactly, letter case included. The pointer leads into this tag and is good only while
// the tag and its attribute list stay unchanged.
const std::string* XmlTag::Attribute(std::string_view name) const {
  for (const XmlAttribute& a : Attributes) {
    if (a.Name == name) return &a.Value;
  }
  return nullptr;
}

// The callback runs during the scan and gets a tag that is gone once it returns, so copy what has
// to last. `problems` is added to, not cleared.
void ScanXml(std::string_view text, const std::function<void(const XmlTag&)>& onTag,
             std::vector<XmlProblem>& problems) {
  Scanner(text, onTag, problems).Run();
}

// Copies valid stretches in one piece, only when a bad byte or the end is reached. For "a\xE9b" it
// appends "a", then C3 A9 for the lone byte, then the tail "b".
std::string AsUtf8(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out` already
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    if (n > 0) {
      i += n;
      continue;
    }
    if (out.empty()) out.reserve(text.size() + 16);
    out.append(text.substr(copied, i - copied));
    // Latin-1 codes equal the first 256 code points. The cast to unsigned keeps bytes from 0x80 up
    // from turning negative first.
    AppendUtf8(out, static_cast<unsigned char>(text[i]));
    copied = ++i;
  }
  // After a conversion `copied` is at least 1, so 0 means that nothing had to be changed.
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace tarnwell
