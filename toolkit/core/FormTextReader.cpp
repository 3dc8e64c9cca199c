// The form text reader: a lexer one token ahead, and a reader that builds or fills components
// from a description, checking every value against its property and the reader's limits, and
// reporting the first fault with its line and column.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "toolkit/core/FormText.h"
#include "toolkit/core/FormTextHooks.h"

namespace ky {

namespace {

using TLimits = TFormTextLimits;
namespace PR = PropertyRegistry;

// Folds only A to Z, whatever the locale, so bytes above 127 must match exactly. The sizes are
// compared first because std::equal reads as many characters of b as a has.
bool SameText(std::string_view a, std::string_view b) {
  auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using form_text_detail::FindHooks;

// --- Tokens ----------------------------------------------------------------------------

enum class TTok { Ident, Number, String, Symbol, End };

// One lexical unit with the position that errors report. A Symbol's Text is exactly one character,
// which is what lets Is look at Text[0]. LineStart carries the line structure: the lexer drops
// line breaks, so the reader learns from this flag alone whether two tokens stood on the same
// line.
struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifier or number as written, string decoded, symbol
  int Line = 1, Column = 1;
  bool LineStart = true;  // first token of its line

  bool Is(char symbol) const { return Kind == TTok::Symbol && Text[0] == symbol; }
  bool IsWord(std::string_view word) const { return Kind == TTok::Ident && SameText(Text, word); }
};

// Wording for the "found ..." part of messages. String contents are left out, and a long name or
// number is cut to 40 characters so that it cannot swamp the message.
std::string Describe(const TToken& t) {
  switch (t.Kind) {
    case TTok::End: return "the end of the text";
    case TTok::String: return "a string";
    default: break;
  }
  std::string text = t.Text.size() > 40 ? t.Text.substr(0, 40) + "..." : t.Text;
  return "'" + text + "'";
}

[[noreturn]] void Fail(const TToken& at, const std::string& problem) {
  throw EReadError(at.Line, at.Column, problem);
}

// What read errors call a class's registered description.
std::string FormTextName(const TClassInfo& cls) {
  return cls.FormTextName.empty() ? "the description of " + cls.Name : cls.FormTextName;
}

// Splits a text into tokens, one ahead. Copying the lexer saves a position to come back to.
class TLexer {
public:
  // The size is checked before any scanning. The first line is measured here because SkipSpace
  // measures a line only on passing the break before it. The closing Next makes Cur valid as soon
  // as the lexer exists.
  explicit TLexer(std::string_view text) : text_(text) {
    if (text.size() > TLimits::MaxTextSize)
      throw EReadError(1, 1, "the text is longer than " + std::to_string(TLimits::MaxTextSize) + " bytes");
    CheckLine();
    Next();
  }

  const TToken& Cur() const { return cur_; }

  // Replaces the current token with the next one. The position and LineStart are stored before the
  // token is scanned, so a failure inside it points at its first character. At the end of the text
  // the token stays End however often this is called.
  void Next() {
    SkipSpace();
    cur_ = TToken{};
    cur_.Line = line_;
    cur_.Column = static_cast<int>(pos_ - lineBegin_) + 1;
    cur_.LineStart = atLineStart_;
    atLineStart_ = false;
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (IsIdentStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      cur_.Kind = TTok::Ident;
      cur_.Text = std::string(text_.substr(start, pos_ - start));
      if (cur_.Text.size() > TLimits::MaxNameLength)
        Fail(cur_, "a name longer than " + std::to_string(TLimits::MaxNameLength) + " characters");
    } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      ReadNumber();
    } else if (c == '\'' || c == '#') {
      ReadString();
    } else if (std::string_view("=:[]<>(),.+").find(c) != std::string_view::npos) {
      cur_.Kind = TTok::Symbol;
      cur_.Text = std::string(1, c);
      ++pos_;
    } else {
      // The unsigned cast keeps bytes above 127 from giving a negative index into digits. A
      // visible ASCII character is shown as it is, and any other byte as hexadecimal: byte 195 is
      // reported as 0xC3.
      const auto u = static_cast<unsigned char>(c);
      char hex[8];
      static const char digits[] = "0123456789ABCDEF";
      hex[0] = '0', hex[1] = 'x', hex[2] = digits[u >> 4], hex[3] = digits[u & 15], hex[4] = 0;
      Fail(cur_, u > 32 && u < 127 ? "unexpected character '" + std::string(1, c) + "'"
                                   : "unexpected character " + std::string(hex));
    }
  }

private:
  // Measures the line that begins at lineBegin_, without a '\r' that ends it, before any of its
  // tokens is read. The reported column, 4097, is that of the first byte too many.
  void CheckLine() {
    std::size_t end = text_.find('\n', lineBegin_);
    if (end == std::string_view::npos) end = text_.size();
    std::size_t length = end - lineBegin_;
    if (length > 0 && text_[lineBegin_ + length - 1] == '\r') --length;
    if (length > TLimits::MaxLineLength)
      throw EReadError(line_, static_cast<int>(TLimits::MaxLineLength) + 1,
                       "the line is longer than " + std::to_string(TLimits::MaxLineLength) + " characters");
  }

  // Line breaks are counted only here, since no token spans one. That keeps line_, lineBegin_ and
  // atLineStart_ in step: after a break, the next token has LineStart set and its columns count
  // from the new lineBegin_.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\n') {
        ++pos_;
        ++line_;
        lineBegin_ = pos_;
        atLineStart_ = true;
        CheckLine();
      } else {
        break;
      }
    }
  }

  // Takes in letters, digits and dots that follow the number as part of the same token, without
  // judging them. So 12ab or 1.5 arrives whole in ParseNumber and is reported as one bad number,
  // not as a number followed by a stray name or symbol.
  void ReadNumber() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      pos_ += 2;
      while (pos_ < text_.size() && IsHexDigit(text_[pos_])) ++pos_;
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    while (pos_ < text_.size() && (IsIdentChar(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    cur_.Kind = TTok::Number;
    cur_.Text = std::string(text_.substr(start, pos_ - start));
  }

  // Quoted parts ('' for a quote) and #nn character codes, run together: 'a'#10'b'.
  void ReadString() {
    cur_.Kind = TTok::String;
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '#') {
        // A bad code is reported at its own '#', which can lie well inside the string, and not at
        // the start of the token.
        const int column = static_cast<int>(pos_ - lineBegin_) + 1;
        ++pos_;
        unsigned code = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
          code = code * 10 + unsigned(text_[pos_] - '0');
          ++pos_;
          // Stopping at the fourth digit keeps code from overflowing on a long run of digits. The
          // count of 4 then fails the check below, as does a value such as 256. An accepted code
          // adds exactly one byte: #65 adds 'A'.
          if (++digits > 3) break;
        }
        if (digits == 0 || digits > 3 || code > 255)
          throw EReadError(line_, column, "bad character code in a string (#0 to #255)");
        cur_.Text.push_back(static_cast<char>(static_cast<unsigned char>(code)));
        continue;
      }
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
          Fail(cur_, "unterminated string");
        if (text_[pos_] == '\'') {
          // A quote followed by another stands for one quote in the string; a quote alone closes
          // the part. For '''' the first opens the part, the middle two add one quote and the last
          // closes it. For '' the second quote finds no partner, so the string is empty.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            cur_.Text.push_back('\'');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        cur_.Text.push_back(text_[pos_++]);
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0, lineBegin_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
  TToken cur_;
};

// --- Reading ---------------------------------------------------------------------------

struct TSession {
  TComponent* Root = nullptr;  // null until the header of a text that builds its root is read
  TComponent* NewRootOwner = nullptr;
  bool RootIsNew = false;
  std::vector<TComponent*> Created;
  std::vector<TComponent*> Loading;
  int Objects = 0;

  // Starts loading for a component once, however many texts name it: an ancestor's description and
  // the one built on it both reach the same root. Loading holds each component a single time, so
  // FinishLoading ends loading exactly once for each, in the order they were first met.
  void Touch(TComponent* c) {
    if (std::find(Loading.begin(), Loading.end(), c) != Loading.end()) return;
    c->BeginLoading();
    Loading.push_back(c);
  }
};

// Runs a setter or hook; what it throws becomes a read error at the value.
template <typename F>
void AtValue(const TToken& at, const std::string& what, F&& f) {
  // Only exceptions that are not read errors yet get the position of the token. An EReadError
  // passes unchanged, because it already carries a more exact place and possibly the name of its
  // text.
  try {
    f();
  } catch (const EReadError&) {
    throw;
  } catch (const std::exception& e) {
    Fail(at, what + ": " + e.what());
  }
}

// `object Name: Class` or `inherited Name: Class`, up to the class name.
struct THeader {
  TToken Keyword, Name, Class;
};

// The inside of an object or collection item block, up to its `end`: properties of Obj,
// event bindings recorded on Comp under BindPrefix, and nested components when Holder is set
// (items hold none).
struct TBlock {
  TPersistent& Obj;
  TComponent& Comp;
  std::string BindPrefix;
  TComponent* Holder;
  std::string Name;  // what a missing `end` names: "object 'Form1'", "an item of Columns"
};

// A recursive descent over the lexer's tokens: ReadObject places a component and ReadBody walks
// its block, calling ReadObject again for nested blocks and ReadAssignment for properties.
// ReadValue turns tokens into a value, and ReadCollection comes back to ReadBody for each item.
// Values are set as they are read, so an error leaves earlier ones in place. What must outlast one
// text, such as the components made, is kept in the session, which ancestor texts share.
class TReader {
public:
  explicit TReader(TSession& session) : s_(session) {}

  // bound: the class whose registered description this is (ancestor texts), or nullptr.
  // source: what errors call this text; empty for the text the caller handed in.
  void ReadText(std::string_view text, const TClassInfo* bound, const std::string& source) {
    try {
      TLexer lx(text);
      ReadObject(lx, nullptr, bound, 1);
      if (lx.Cur().Kind != TTok::End)
        Fail(lx.Cur(), "unexpected " + Describe(lx.Cur()) + " after the last 'end'");
    } catch (const EReadError& e) {
      // An error of an ancestor's text already names that text.
      if (source.empty() || !e.Source().empty()) throw;
      // The same error is thrown again with the text's name added, which also puts the name at the
      // front of its message.
      throw EReadError(source, e.Line(), e.Column(), e.Problem());
    }
  }

private:
  // Every object block, the text's root (parent null) or nested in parent: its header, then
  // its properties and nested blocks up to its `end`.
  void ReadObject(TLexer& lx, TComponent* parent, const TClassInfo* bound, int depth) {
    THeader h;
    h.Keyword = lx.Cur();
    if (!h.Keyword.IsWord("object") && !h.Keyword.IsWord("inherited"))
      Fail(h.Keyword, "expected 'object' or 'inherited', found " + Describe(h.Keyword));
    lx.Next();
    h.Name = ExpectIdent(lx, "a component name");
    Expect(lx, ':');
    h.Class = CurIdent(lx, "a class name");
    // A text that builds its root makes it from the class name before the lexer reads on, so
    // that a bad class is reported before anything after it.
    if (!s_.Root) MakeRoot(h.Class);
    // The line must end after the class name, but lx already stands on the first token of the body
    // when the component is placed. An error in that token is therefore reported before a nested
    // component is made.
    lx.Next();
    ExpectLineEnd(lx);
    TComponent& comp = parent ? PlaceNested(h, *parent, depth) : PlaceRoot(h, bound);
    ReadBody(lx, TBlock{comp, comp, "", &comp, "object '" + h.Name.Text + "'"}, depth);
    ExpectLineEnd(lx);
  }

  void MakeRoot(const TToken& cls) {
    const TClassInfo* info = PR::FindClass(cls.Text);
    if (!info) Fail(cls, "unknown class '" + cls.Text + "'");
    if (!info->Create) Fail(cls, "class " + info->Name + " cannot be created from a description");
    AtValue(cls, "cannot create " + info->Name, [&] { s_.Root = info->Create(s_.NewRootOwner); });
  }

  // The root's header names its class or an ancestor's; `inherited` reads the nearest
  // ancestor's description into the root first.
  TComponent& PlaceRoot(const THeader& h, const TClassInfo* bound) {
    const TClassInfo* headerClass = nullptr;
    // For an ancestor's text the chain starts at the class it is registered for, not at the root's
    // class, so such a text cannot claim to describe one of that class's descendants.
    for (const TClassInfo* c : PR::Chain(bound ? bound : PR::ClassOf(*s_.Root)))
      if (SameText(c->Name, h.Class.Text)) headerClass = c;
    if (!headerClass)
      Fail(h.Class, "the description is of class '" + h.Class.Text + "', not of " + s_.Root->ClassName() +
                        " or an ancestor of it");
    if (h.Keyword.IsWord("inherited")) {
      const TClassInfo* ancestor = nullptr;
      auto chain = PR::Chain(headerClass);
      // The search starts at 1, past the header's own class. Each inherited text thus comes from a
      // class further up the chain than the last, and the recursion through ReadText ends at the
      // latest when the chain runs out.
      for (std::size_t i = 1; i < chain.size() && !ancestor; ++i)
        if (!chain[i]->FormText.empty()) ancestor = chain[i];
      if (!ancestor) Fail(h.Keyword, "no ancestor of " + headerClass->Name + " has a description to inherit");
      ReadText(ancestor->FormText, ancestor, FormTextName(*ancestor));
    }
    // Comes after the ancestor's text, which has set the name from its own header, so the name in
    // the outermost description is the one that stays.
    AtValue(h.Name, "cannot set the name", [&] { s_.Root->SetName(h.Name.Text); });
    s_.Touch(s_.Root);
    return *s_.Root;
  }

  // A nested `object` makes a component owned by the root and placed in parent; a nested
  // `inherited` names one an ancestor's description made.
  TComponent& PlaceNested(const THeader& h, TComponent& parent, int depth) {
    const TToken& name = h.Name;
    const TToken& cls = h.Class;
    // Counted before anything is made, for inherited blocks as well as new ones.
    CountObject(h.Keyword, depth);
    TComponent* child = nullptr;
    if (h.Keyword.IsWord("object")) {
      // The root's own name is compared separately, so a nested component cannot take that either.
      if (s_.Root->FindComponent(name.Text) || SameText(s_.Root->Name(), name.Text))
        Fail(name, "a component named '" + name.Text + "' already exists");
      const TClassInfo* info = PR::FindClass(cls.Text);
      if (!info) Fail(cls, "unknown class '" + cls.Text + "'");
      if (!info->Create) Fail(cls, "class " + info->Name + " cannot be created in a form");
      AtValue(cls, "cannot create " + info->Name, [&] { child = info->Create(s_.Root); });
      // The component is recorded as soon as it exists. If naming or placing it then fails,
      // ReadSession finds it in Created and destroys it.
      s_.Created.push_back(child);
      s_.Touch(child);
      AtValue(name, "cannot set the name", [&] { child->SetName(name.Text); });
      const TChildHooks* hooks = FindHooks(parent);
      if (hooks && hooks->AddChild) {
        AtValue(h.Keyword, "cannot place '" + name.Text + "' in '" + parent.Name() + "'",
                [&] { hooks->AddChild(parent, *child); });
      } else if (&parent != s_.Root) {
        Fail(h.Keyword, parent.ClassName() + " cannot hold other objects");
      }
    } else {
      child = s_.Root->FindComponent(name.Text);
      if (!child) Fail(name, "no inherited component named '" + name.Text + "'");
      // The class must be the component's own, not an ancestor's. This is stricter than the root's
      // header, where the name of an ancestor class is accepted.
      if (!SameText(child->ClassName(), cls.Text))
        Fail(cls,
             "inherited component '" + name.Text + "' is a " + child->ClassName() + ", not a " + cls.Text);
      s_.Touch(child);
    }
    return *child;
  }

  // Returns a reference to the lexer's current token, which the next call of Next overwrites.
  // ExpectIdent returns a copy for that reason, as it moves on before the caller uses the token.
  static const TToken& CurIdent(const TLexer& lx, const std::string& what) {
    const TToken& t = lx.Cur();
    if (t.Kind != TTok::Ident) Fail(t, "expected " + what + ", found " + Describe(t));
    return t;
  }
  static TToken ExpectIdent(TLexer& lx, const std::string& what) {
    TToken t = CurIdent(lx, what);
    lx.Next();
    return t;
  }
  static void Expect(TLexer& lx, char symbol) {
    if (!lx.Cur().Is(symbol))
      Fail(lx.Cur(), std::string("expected '") + symbol + "', found " + Describe(lx.Cur()));
    lx.Next();
  }
  // Looks at the token after the one just read: it must begin a new line or be the end of the
  // text. The lexer does not move, so the next step still finds that token.
  static void ExpectLineEnd(TLexer& lx) {
    const TToken& t = lx.Cur();
    if (t.Kind != TTok::End && !t.LineStart) Fail(t, "unexpected " + Describe(t) + " at the end of the line");
  }
  // A keyword opens a block unless the line assigns a property of that name.
  static bool IsKeyword(const TLexer& lx, std::string_view word) {
    if (!lx.Cur().IsWord(word)) return false;
    // Looks one token further on a copy of the lexer, leaving lx where it was. A line such as End
    // = 5 or Item.Width = 5 thus stays an assignment, because '=' or '.' follows the word.
    TLexer ahead = lx;
    ahead.Next();
    return !ahead.Cur().Is('=') && !ahead.Cur().Is('.');
  }

  // The root has depth 1 and is not counted. Depth 32 is accepted and 33 refused, which also
  // bounds the recursion of ReadObject, ReadBody and ReadCollection. Objects belongs to the
  // session, so collection items, nested components and the contents of ancestor texts all draw on
  // the same 10000.
  void CountObject(const TToken& at, int depth) {
    if (depth > TLimits::MaxDepth)
      Fail(at, "objects nested deeper than " + std::to_string(TLimits::MaxDepth));
    if (++s_.Objects > TLimits::MaxObjects)
      Fail(at, "more than " + std::to_string(TLimits::MaxObjects) + " objects");
  }

  // Reads up to and past the block's `end`; every line in it starts a property or a nested
  // block, so the loop meets each line at its start.
  void ReadBody(TLexer& lx, const TBlock& b, int depth) {
    for (;;) {
      // A copy, because IsKeyword and the calls below need the lexer to move while t still serves
      // for the message.
      const TToken t = lx.Cur();
      if (t.Kind == TTok::End) Fail(t, "missing 'end' of " + b.Name);
      if (IsKeyword(lx, "end")) {
        lx.Next();
        return;
      }
      if (b.Holder && (IsKeyword(lx, "object") || IsKeyword(lx, "inherited"))) {
        ReadObject(lx, b.Holder, nullptr, depth + 1);
      } else if (t.Kind == TTok::Ident) {
        ReadAssignment(lx, b.Obj, b.Comp, b.BindPrefix, depth);
      } else {
        Fail(t, std::string(b.Holder ? "expected a property, 'object' or 'end'"
                                     : "expected a property or 'end'") +
                    ", found " + Describe(t));
      }
    }
  }

  // Path = Value, with the path relative to obj; bindings are recorded on comp under
  // bindPrefix + the path.
  void ReadAssignment(TLexer& lx, TPersistent& start, TComponent& comp, std::string bindPrefix, int depth) {
    // Each turn of the loop takes one name of the path, and a '.' after it steps into that object.
    // For Colors.ItemColors.StatusFailed the first two turns move obj to the inner object and
    // build the prefix "Colors.ItemColors."; the third leaves prop at StatusFailed. The prefix is
    // built from registered names, so the spelling in the text does not affect the recorded
    // bindings.
    TPersistent* obj = &start;
    const TPropInfo* prop = nullptr;
    for (;;) {
      const TToken t = ExpectIdent(lx, "a property name");
      const TClassInfo* cls = PR::ClassOf(*obj);
      prop = cls ? PR::FindProperty(cls, t.Text) : nullptr;
      if (!prop) Fail(t, "unknown property '" + t.Text + "' of " + obj->ClassName());
      if (!lx.Cur().Is('.')) break;
      if (prop->Kind != TPropKind::Object)
        Fail(t, "'" + prop->Name + "' of " + obj->ClassName() + " is not an object");
      TPersistent* sub = nullptr;
      AtValue(t, "cannot read " + prop->Name, [&] { sub = prop->GetObj(*obj); });
      // A path can only go through an object that exists already; the reader never makes one for
      // it.
      if (!sub) Fail(t, "'" + prop->Name + "' of " + obj->ClassName() + " is not set");
      bindPrefix += prop->Name + ".";
      obj = sub;
      lx.Next();
    }
    Expect(lx, '=');
    ReadValue(lx, *obj, *prop, comp, bindPrefix, depth);
    ExpectLineEnd(lx);
  }

  // Turns the number's text into the value for the setter in three steps: the digits are gathered
  // as an unsigned magnitude, the sign or bit pattern is applied, and the result is checked
  // against the property's range. A hexadecimal number with a minus sign is refused, since it
  // already spells out the bits, and so is 0x without digits.
  static std::int64_t ParseNumber(const TToken& t, const TPropInfo& p) {
    const std::string& s = t.Text;
    const bool negative = s[0] == '-';
    std::size_t i = negative ? 1 : 0;
    const bool hex = s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
    if (hex) i += 2;
    if (i == s.size() || (hex && negative)) Fail(t, "bad number '" + s + "'");
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t u = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      unsigned d;
      if (IsDigit(c))
        d = unsigned(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        d = unsigned(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        d = unsigned(c - 'A' + 10);
      else
        Fail(t, "bad number '" + s + "'");
      // Tests whether u * base + d would pass the largest 64-bit value without computing it. After
      // an overflow the loop still runs on, so a wrong character later in the number is reported
      // as a bad number and not as one out of range.
      if (u > (std::numeric_limits<std::uint64_t>::max() - d) / base)
        overflow = true;
      else
        u = u * base + d;
    }
    const std::string range = "number " + s + " is out of range for " + p.Name;
    if (overflow) Fail(t, range);
    std::int64_t v;
    if (hex) {
      // The bit pattern of the property's width; unsigned types take their own range.
      const unsigned bits = p.Kind == TPropKind::Int64 ? 64 : p.Bits;
      // Bits beyond the property's width are an error and are not cut off: 0x1FF does not fit 8
      // bits. The test for less than 64 is needed because shifting a 64-bit value by 64 is
      // undefined.
      if (bits < 64 && (u >> bits) != 0) Fail(t, range);
      if (p.Min < 0 && bits < 64) {
        // Moves the property's top bit to bit 63 and shifts back arithmetically, which copies the
        // sign down. With 32 bits, 0xFF000005 becomes -16777211; a property whose Min is not
        // negative takes the other branch and gets 4278190085.
        const unsigned shift = 64 - bits;
        v = static_cast<std::int64_t>(u << shift) >> shift;
      } else {
        v = static_cast<std::int64_t>(u);
      }
    } else if (negative) {
      // The magnitude may be one larger than for positive numbers, so that -9223372036854775808
      // can be read. Subtracting from an unsigned zero gives its bit pattern without a signed
      // overflow.
      if (u > std::uint64_t{1} << 63) Fail(t, range);
      v = static_cast<std::int64_t>(std::uint64_t{0} - u);
    } else {
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) Fail(t, range);
      v = static_cast<std::int64_t>(u);
    }
    // Int64 properties skip this check and may take the full 64-bit range.
    if (p.Kind != TPropKind::Int64 && (v < p.Min || v > p.Max)) Fail(t, range);
    return v;
  }

  // The ordinal is the position of the name in the registered list, counted from 0. A token that
  // is not an identifier, a number for instance, ends in the same error as an unknown name.
  static std::size_t EnumOrdinal(const TToken& t, const TPropInfo& p) {
    const TEnumInfo* e = PR::FindEnum(p.EnumType);
    if (!e) Fail(t, "the values of " + p.Name + " have no registered names");
    if (t.Kind == TTok::Ident)
      for (std::size_t i = 0; i < e->Names.size(); ++i)
        if (SameText(e->Names[i], t.Text)) return i;
    Fail(t, "expected a value of " + e->TypeName + " for " + p.Name + ", found " + Describe(t));
  }

  // A string, possibly in parts joined by '+' across lines.
  static std::string ReadString(TLexer& lx, const TPropInfo& p) {
    if (lx.Cur().Kind != TTok::String)
      Fail(lx.Cur(), "expected a string for " + p.Name + ", found " + Describe(lx.Cur()));
    std::string v = lx.Cur().Text;
    lx.Next();
    // Every '+' must be followed by another string, on the same line or a later one. The parts are
    // joined with nothing between them.
    while (lx.Cur().Is('+')) {
      lx.Next();
      if (lx.Cur().Kind != TTok::String)
        Fail(lx.Cur(), "expected a string after '+', found " + Describe(lx.Cur()));
      v += lx.Cur().Text;
      lx.Next();
    }
    return v;
  }

  void ReadValue(TLexer& lx, TPersistent& obj, const TPropInfo& p, TComponent& comp,
                 const std::string& bindPrefix, int depth) {
    // A copy, since the lexer moves past the value before the setter runs, while t is still needed
    // to place a setter's error at the value. Moving first also means that a malformed next token
    // is reported before the property is changed.
    const TToken t = lx.Cur();
    const std::string setting = "cannot set " + p.Name;
    switch (p.Kind) {
      case TPropKind::Integer:
      case TPropKind::Int64:
      case TPropKind::Color: {
        std::int64_t v = 0;
        if (t.Kind == TTok::Number) {
          v = ParseNumber(t, p);
        } else if (t.Kind == TTok::Ident && !p.IdentTable.empty()) {
          auto ident = PR::IdentToValue(p.IdentTable, t.Text);
          // A named value must lie in the property's range just like a number; one outside it is
          // reported as unknown.
          if (!ident || *ident < p.Min || *ident > p.Max)
            Fail(t, "unknown " + std::string(p.Kind == TPropKind::Color ? "colour" : "value") + " '" +
                        t.Text + "' for " + p.Name);
          v = *ident;
        } else {
          Fail(t, "expected a number for " + p.Name + ", found " + Describe(t));
        }
        lx.Next();
        AtValue(t, setting, [&] { p.SetOrd(obj, v); });
        return;
      }
      case TPropKind::Boolean: {
        if (!t.IsWord("True") && !t.IsWord("False"))
          Fail(t, "expected True or False for " + p.Name + ", found " + Describe(t));
        lx.Next();
        AtValue(t, setting, [&] { p.SetOrd(obj, t.IsWord("True") ? 1 : 0); });
        return;
      }
      case TPropKind::Enum: {
        const std::size_t ordinal = EnumOrdinal(t, p);
        lx.Next();
        AtValue(t, setting, [&] { p.SetOrd(obj, static_cast<std::int64_t>(ordinal)); });
        return;
      }
      case TPropKind::Set: {
        if (!t.Is('[')) Fail(t, "expected '[' for the set " + p.Name + ", found " + Describe(t));
        lx.Next();
        std::uint64_t bits = 0;
        // An empty [] gives 0. Otherwise each name must be followed by ',' or ']', and a comma
        // must be followed by another name. Ordinals 0 and 2 give 1 | 4 = 5, and a repeated name
        // changes nothing. The whole set is built before the single call of the setter, so it
        // replaces the old value.
        if (!lx.Cur().Is(']')) {
          for (;;) {
            const TToken e = lx.Cur();
            const std::size_t ordinal = EnumOrdinal(e, p);
            if (ordinal >= p.SetBits) Fail(e, "'" + e.Text + "' does not fit in the set " + p.Name);
            bits |= std::uint64_t{1} << ordinal;
            lx.Next();
            if (lx.Cur().Is(']')) break;
            if (!lx.Cur().Is(',')) Fail(lx.Cur(), "expected ',' or ']', found " + Describe(lx.Cur()));
            lx.Next();
          }
        }
        lx.Next();
        AtValue(t, setting, [&] { p.SetOrd(obj, static_cast<std::int64_t>(bits)); });
        return;
      }
      case TPropKind::String: {
        const std::string v = ReadString(lx, p);
        AtValue(t, setting, [&] { p.SetStr(obj, v); });
        return;
      }
      case TPropKind::StringList: {
        if (!t.Is('(')) Fail(t, "expected '(' for the list " + p.Name + ", found " + Describe(t));
        lx.Next();
        std::vector<std::string> list;
        // An empty () passes an empty list. After a comma ReadString insists on another string, so
        // a trailing comma is an error.
        if (!lx.Cur().Is(')')) {
          for (;;) {
            list.push_back(ReadString(lx, p));
            if (lx.Cur().Is(')')) break;
            if (!lx.Cur().Is(',')) Fail(lx.Cur(), "expected ',' or ')', found " + Describe(lx.Cur()));
            lx.Next();
          }
        }
        lx.Next();
        AtValue(t, setting, [&] { p.SetList(obj, list); });
        return;
      }
      case TPropKind::Collection: ReadCollection(lx, obj, p, comp, bindPrefix, depth); return;
      case TPropKind::Event: {
        if (t.Kind != TTok::Ident) Fail(t, "expected a method name for " + p.Name + ", found " + Describe(t));
        // The method is looked up in the root's class even when the event belongs to a nested
        // component or a collection item, because handlers are methods of the form.
        const TClassInfo* formClass = PR::ClassOf(*s_.Root);
        const TMethodInfo* m = formClass ? PR::FindMethod(formClass, t.Text) : nullptr;
        if (!m) Fail(t, "unknown method '" + t.Text + "' of " + s_.Root->ClassName());
        // The handler types must agree before Bind's result is handed to the event's setter.
        if (m->HandlerType != p.HandlerType)
          Fail(t, "method '" + m->Name + "' does not fit the event " + p.Name);
        lx.Next();
        AtValue(t, setting, [&] {
          p.SetHandler(obj, m->Bind(*s_.Root));
          // The method's registered name is recorded after the handler is set, so a setter that
          // throws leaves no new binding behind. An event of the first item of Columns is recorded
          // under "Columns[0]." and the event's name.
          comp.SetEventBinding(bindPrefix + p.Name, m->Name);
        });
        return;
      }
      case TPropKind::Object:
        Fail(t, "'" + p.Name + "' is an object: set its properties by path (" + p.Name + ".Name = value)");
    }
  }

  void ReadCollection(TLexer& lx, TPersistent& obj, const TPropInfo& p, TComponent& comp,
                      const std::string& bindPrefix, int depth) {
    const TToken open = lx.Cur();
    if (!open.Is('<')) Fail(open, "expected '<' for the collection " + p.Name + ", found " + Describe(open));
    lx.Next();
    // The items in the text replace those already there, including any an ancestor's description
    // added; they are not appended. This also lets index start at 0 for the binding prefix.
    AtValue(open, "cannot clear " + p.Name, [&] { p.ClearItems(obj); });
    for (int index = 0;; ++index) {
      const TToken t = lx.Cur();
      if (t.Is('>')) break;
      if (t.Kind == TTok::End) Fail(t, "missing '>' of the collection " + p.Name);
      if (!t.IsWord("item")) Fail(t, "expected 'item' or '>', found " + Describe(t));
      lx.Next();
      ExpectLineEnd(lx);
      CountObject(t, depth + 1);
      TPersistent* item = nullptr;
      AtValue(t, "cannot add an item to " + p.Name, [&] { item = p.AddItem(obj); });
      if (!item) Fail(t, "cannot add an item to " + p.Name);
      const std::string itemPrefix = bindPrefix + p.Name + "[" + std::to_string(index) + "].";
      // The item becomes the object whose properties are set, while comp stays the enclosing
      // component, which records the item's event bindings. Without a Holder, an object block
      // inside the item is refused.
      ReadBody(lx, TBlock{*item, comp, itemPrefix, nullptr, "an item of " + p.Name}, depth + 1);
      // The closing '>' may stand on the same line as the last end, as in end>. Another item has
      // to begin on a line of its own.
      if (!lx.Cur().Is('>')) ExpectLineEnd(lx);
    }
    lx.Next();
  }

  TSession& s_;
};

// Ends loading for the session's components in the order in which Touch met them.
void FinishLoading(TSession& s) {
  // Every component hears Loaded even if one of them fails; the first failure is reported.
  std::exception_ptr first;
  for (TComponent* c : s.Loading) {
    try {
      c->EndLoading();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  s.Loading.clear();
  if (first) std::rethrow_exception(first);
}

// Reads a text into s.Root, or, when that is null, into a component of the header's class
// that the session makes (RootIsNew) and leaves in s.Root.
void ReadSession(TSession& s, std::string_view text, const std::string& source = {}) {
  try {
    TReader(s).ReadText(text, nullptr, source);
  } catch (...) {
    // Made last, destroyed first: a child goes before the parent it was placed in.
    for (auto it = s.Created.rbegin(); it != s.Created.rend(); ++it) {
      // A component must leave Loading before it is deleted, or FinishLoading below would call
      // EndLoading on a destroyed object.
      std::erase(s.Loading, *it);
      delete *it;
    }
    // A root made by this session is about to be deleted by ReadComponentFromText, so it is not
    // told that loading has ended. A root the caller passed in stays in the list and is told.
    if (s.RootIsNew) std::erase(s.Loading, s.Root);
    try {
      FinishLoading(s);
    } catch (...) {
      // The read error is what the caller needs to know.
    }
    throw;
  }
  FinishLoading(s);
}

}  // namespace

EReadError::EReadError(int line, int column, const std::string& problem)
    : EReadError({}, line, column, problem) {}

// The message is put together once for the base class, while the parts are kept separately so that
// ReadText can build the error anew with a source.
EReadError::EReadError(const std::string& source, int line, int column, const std::string& problem)
    : Exception((source.empty() ? "" : source + ", ") + "line " + std::to_string(line) + ", column " +
                std::to_string(column) + ": " + problem),
      source_(source),
      line_(line),
      column_(column),
      problem_(problem) {}

void ReadComponentText(TComponent* root, std::string_view text) {
  if (!root) throw EReadError(1, 1, "no component to read into");
  TSession s;
  s.Root = root;
  ReadSession(s, text);
}

TComponent* ReadComponentFromText(std::string_view text, TComponent* owner) {
  TSession s;
  s.NewRootOwner = owner;
  s.RootIsNew = true;
  try {
    ReadSession(s, text);
  } catch (...) {
    // The session has already destroyed the nested components if reading failed; only the root
    // remains. It is null when the header failed before a root was made, and deleting null does
    // nothing.
    delete s.Root;
    throw;
  }
  return s.Root;
}

bool InitInheritedComponent(TComponent* root) {
  if (!root) return false;
  // The chain begins with the root's own class, so the first description found is the nearest, and
  // the search stops there. Older descriptions are read only if that text begins with inherited.
  for (const TClassInfo* c : PR::Chain(PR::ClassOf(*root)))
    if (!c->FormText.empty()) {
      // The lexer holds only a view of the text, and this local copy lasts until the whole read is
      // over.
      const std::string text = c->FormText;
      TSession s;
      s.Root = root;
      ReadSession(s, text, FormTextName(*c));
      return true;
    }
  return false;
}

}  // namespace ky
