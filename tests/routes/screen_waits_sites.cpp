/*
 * Finds, by reading C++ sources as plain text, the functions that both wait on a coroutine and
 * write through a repository. Sources first go through codeOnly, because the brace and word scans
 * would be misled by comments and literals. repositoryWriteNames gathers the names of writes from
 * the repository headers, and waitThenWriteSites looks for calls to them in the feature sources,
 * directly or through other functions. Matching is by name and not by type, and positions are
 * offsets into the stripped text, not into the file on disk.
 */
#include "screen_waits_sites.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace qirvane::test {

namespace {

// A file that cannot be opened gives an empty string, which later reads as a source with no
// functions.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast matters: isalnum is undefined for negative values, and bytes of UTF-8 text can be
// negative where char is signed.
bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Just past the brace that closes the one at `open`.
std::size_t closeOf(const std::string& t, std::size_t open) {
  // Depth starts at 1 for the brace at open. For "{a{b}c}" with open 0 the result is 7; a brace
  // left unclosed gives the text's size.
  int depth = 1;
  std::size_t j = open + 1;
  for (; j < t.size() && depth; ++j) depth += t[j] == '{' ? 1 : t[j] == '}' ? -1 : 0;
  return j;
}

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The (qualified) name before the first parenthesis of a declaration's head, outside
// template brackets; empty when there is none.
std::string nameBeforeParen(const std::string& head) {
  // Parentheses inside template brackets are passed over: "std::function<void(int)> Foo::bar(int
  // x)" gives "Foo::bar". The > of an arrow leaves the count at 0.
  int angle = 0;
  for (std::size_t k = 0; k < head.size(); ++k) {
    if (head[k] == '<') ++angle;
    else if (head[k] == '>' && angle > 0) --angle;
    else if (head[k] == '(' && angle == 0) {
      std::size_t e = k;
      while (e > 0 && std::isspace(static_cast<unsigned char>(head[e - 1]))) --e;
      std::size_t b = e;
      while (b > 0 && (isWord(head[b - 1]) || head[b - 1] == ':' || head[b - 1] == '~')) --b;
      // This is empty too when no name stands before the parenthesis, as with a lambda's "[](".
      return head.substr(b, e - b);
    }
  }
  return {};
}

struct Function {
  std::string name;
  std::size_t begin;  // its body's opening brace
  std::size_t end;    // just past its closing brace
};

// The function bodies of a source file, at namespace or class level, each with its name.
// A constructor's body keeps its name past the braces of its member initializers.
std::vector<Function> functionsOf(const std::string& t) {
  // A brace after one of these heads is walked into, so the functions inside are found. The extern
  // form expects empty quotes because codeOnly has already emptied the literal. Parentheses are
  // excluded so that a function returning "struct X" is not taken for a struct.
  static const std::regex enters(R"((\bnamespace\b[^;()]*|\bextern\s*""\s*|(^|[\s:])(class|struct|union)\b[^;()]*)$)");
  std::vector<Function> out;
  // Start of the current declaration's head: just past the last semicolon, closing brace or
  // entered brace.
  std::size_t stmt = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == ';' || c == '}') {
      stmt = i + 1;
      continue;
    }
    if (c != '{') continue;
    const std::string head = t.substr(stmt, i - stmt);
    static const std::regex isEnum(R"(\benum\b[^;()]*$)");
    if (std::regex_search(head, enters) || std::regex_search(head, isEnum)) {
      // "enum class X {" matches both patterns, so the enum is tested again here and its body
      // skipped; its enumerators are not declarations to split.
      if (std::regex_search(head, isEnum)) i = closeOf(t, i) - 1;
      stmt = i + 1;
      continue;
    }
    const std::size_t end = closeOf(t, i);
    const std::string h = trimmed(head);
    std::string name;
    // For "Foo::Foo() : a{1}, b{2} {}" the first brace is recorded under Foo::Foo. The next head
    // is ", b" and the one after is blank, so each moves the recorded body forward until it rests
    // on the last brace.
    const bool initializerGoesOn = !out.empty() && (h.empty() || h.front() == ',') && out.back().end <= stmt + 1;
    if (initializerGoesOn) {
      name = out.back().name;
      out.back().end = end;
      out.back().begin = i;  // the last brace is the body
    } else {
      name = nameBeforeParen(h);
      // A brace with no name before it, such as the list of values of an array, is not recorded.
      if (!name.empty()) out.push_back({name, i, end});
    }
    // The whole body is stepped over, so lambdas and local types inside it belong to the function
    // around them.
    i = end - 1;
    stmt = end;
  }
  return out;
}

// The writes called in `body`: a call `.name(` or `->name(` of a write's name. A name
// that Qt's own classes use as well (update, open, remove ...) counts only on a receiver
// that names a repository.
std::set<std::string> writesCalledIn(const std::string& body, const std::set<std::string>& writes) {
  static const std::set<std::string> shared = {"open", "cancel", "refresh", "raise", "update", "add", "remove", "save",
                                               "restore", "create", "send", "edit", "post", "step", "undo", "report",
                                               "flip", "offer", "trash", "rename", "change", "reorder", "setActive",
                                               "setHidden", "setNote", "setStatus", "setPending", "setClosed"};
  std::set<std::string> out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (!isWord(body[i]) || (i > 0 && isWord(body[i - 1]))) continue;
    std::size_t e = i;
    while (e < body.size() && isWord(body[e])) ++e;
    std::size_t p = e;
    while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    const std::string name = body.substr(i, e - i);
    const std::size_t at = i;
    // The scan resumes after this word whether or not it counts; at keeps where the word began.
    i = e - 1;
    if (p >= body.size() || body[p] != '(' || !writes.contains(name)) continue;
    std::size_t b = at;
    while (b > 0 && std::isspace(static_cast<unsigned char>(body[b - 1]))) --b;
    const bool member = b > 0 && (body[b - 1] == '.' || (b > 1 && body[b - 1] == '>' && body[b - 2] == '-'));
    if (!member) continue;
    if (shared.contains(name)) {
      // The receiver is the text since the last separator. In "x =
      // c.read(khataRepoProvider).update(k)" it is "c.read(khataRepoProvider).", which contains
      // "repo" once lowercased, so the update counts. In "box->update()" it does not.
      const std::size_t from = body.find_last_of(";{}=,", b);
      std::string receiver = body.substr(from == std::string::npos ? 0 : from + 1, b - (from == std::string::npos ? 0 : from + 1));
      for (char& ch : receiver) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (receiver.find("repo") == std::string::npos) continue;
    }
    out.insert(name);
  }
  return out;
}

// The functions `body` calls on no receiver or on the page itself (`this->`, `self->`),
// by name.
std::set<std::string> ownCallsIn(const std::string& body) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (!isWord(body[i]) || (i > 0 && isWord(body[i - 1])) || std::isdigit(static_cast<unsigned char>(body[i]))) continue;
    std::size_t e = i;
    while (e < body.size() && isWord(body[e])) ++e;
    std::size_t p = e;
    while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    const std::size_t at = i;
    i = e - 1;
    if (p >= body.size() || body[p] != '(') continue;
    std::size_t b = at;
    while (b > 0 && std::isspace(static_cast<unsigned char>(body[b - 1]))) --b;
    const bool viaSomething = b > 0 && (body[b - 1] == '.' || body[b - 1] == '>' || body[b - 1] == ':');
    if (viaSomething) {
      // Only `this->` and `self->` are the page itself.
      if (!(b > 1 && body[b - 1] == '>' && body[b - 2] == '-')) continue;
      // Here r is just past the receiver's name. For "this->save(" at the start of the text b is
      // 6, r is 4 and rb is 0, which gives "this".
      std::size_t r = b - 2;
      while (r > 0 && std::isspace(static_cast<unsigned char>(body[r - 1]))) --r;
      std::size_t rb = r;
      while (rb > 0 && isWord(body[rb - 1])) --rb;
      const std::string receiver = body.substr(rb, r - rb);
      if (receiver != "this" && receiver != "self") continue;
    }
    // Keywords followed by a parenthesis, such as if and while, land here as well. They do no
    // harm, since calledWrites finds no function of that name.
    out.insert(body.substr(at, e - at));
  }
  return out;
}

// Where `body` waits: each `co_await`.
std::vector<std::size_t> awaitsIn(const std::string& body) {
  // The offsets count from the start of body, so a caller must add the body's own position to use
  // them in the whole text.
  std::vector<std::size_t> out;
  static const std::string word = "co_await";
  for (std::size_t at = body.find(word); at != std::string::npos; at = body.find(word, at + 1))
    if ((at == 0 || !isWord(body[at - 1])) && (at + word.size() >= body.size() || !isWord(body[at + word.size()]))) out.push_back(at);
  return out;
}

std::string lastPart(const std::string& name) {
  const std::size_t k = name.rfind("::");
  return k == std::string::npos ? name : name.substr(k + 2);
}

// The innermost coroutine around `pos` inside `f`: a lambda that answers a task, else the
// function itself.
std::pair<std::size_t, std::size_t> coroutineAround(const std::string& t, const Function& f, std::size_t pos) {
  // Braces still open at pos, outermost first. The function's own brace is the first one pushed.
  std::vector<std::size_t> open;
  for (std::size_t i = f.begin; i < pos; ++i) {
    if (t[i] == '{') open.push_back(i);
    else if (t[i] == '}' && !open.empty()) open.pop_back();
  }
  for (auto o = open.rbegin(); o != open.rend(); ++o) {
    if (*o == f.begin) break;
    // The search cannot come back empty, because the function's own opening brace lies before any
    // inner one.
    const std::size_t from = t.find_last_of(";{}", *o - 1);
    const std::string head = t.substr(from + 1, *o - from - 1);
    // Both marks are needed: a lambda with its return type spelled out. Plain blocks and other
    // lambdas fail this, and the search moves one brace outward.
    if (head.find("QCoro::Task") != std::string::npos && head.find("->") != std::string::npos) return {*o, closeOf(t, *o)};
  }
  return {f.begin, f.end};
}

}  // namespace

std::string codeOnly(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    const char next = i + 1 < in.size() ? in[i + 1] : '\0';
    if (c == '/' && next == '/') {
      while (i < in.size() && in[i] != '\n') ++i;
      // The loop stopped on the newline and the for steps past it, so it is written back here.
      // Without it the next line would join this one, and a directive there would not be seen at a
      // line's start.
      out += '\n';
    } else if (c == '/' && next == '*') {
      const std::size_t end = in.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? in.size() : end + 2;
      for (std::size_t k = i; k < stop; ++k)
        if (in[k] == '\n') out += '\n';
      i = stop - 1;
    } else if (c == '#' && (out.empty() || out.back() == '\n')) {  // a preprocessor line
      while (i < in.size() && in[i] != '\n') i += in[i] == '\\' ? 2 : 1;
      // A backslash is skipped together with the character after it, so the continued lines of a
      // macro go with the first and the directive leaves a single newline.
      out += '\n';
    } else if (c == 'R' && next == '"' && !(i > 0 && isWord(in[i - 1]))) {
      // Raw strings are handled ahead of plain quotes because they may hold quotes and lone
      // backslashes. For R"sql(a)sql" the delimiter is "sql", so the end searched for is )sql" and
      // nothing earlier.
      const std::size_t paren = in.find('(', i + 2);
      const std::string close = ")" + in.substr(i + 2, paren - i - 2) + "\"";
      const std::size_t end = in.find(close, paren);
      const std::size_t stop = end == std::string::npos ? in.size() : end + close.size();
      out += "\"\"";
      for (std::size_t k = i; k < stop; ++k)
        if (in[k] == '\n') out += '\n';
      i = stop - 1;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isdigit(static_cast<unsigned char>(in[i - 1])) &&
                                            std::isxdigit(static_cast<unsigned char>(next))))) {  // not 20'000
      out += c;
      // The character after a backslash is skipped, so an escaped quote does not end the literal.
      // Both quotes are kept, which leaves an empty literal in the code.
      for (++i; i < in.size() && in[i] != c; ++i)
        if (in[i] == '\\') ++i;
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::set<std::string> repositoryWriteNames(const std::filesystem::path& reposDir) {
  // Each entry is a prefix, since the pattern ends in \w*: "get" covers getInvestor. A write whose
  // name begins with one of these is not collected, so check this list when naming a new one.
  static const std::regex reads(
      R"(^(watch|get|list|count|live|load|fetch|is|has|cached|txnsOf|sharesOf|shareOf|balance|tally|dayFor|dayOnce|dayRows|expenses|stock|itemsOf|accountOf|undoMap|paymentUndoMap|resolve|quote|units|avgCost|privateNote|legNote|retype|usable|khataAndPartyLive|recently|reminderCooldown|distinct|paymentsBornWith|poolCost|purchaseMoved|rateChange|rateFor|businessName|movement|barcodeConflict|beltCategory|sourceLeg|statementRows|ops|defaultCash|categoryUsage|lastDayWithMoney|consumed|docGenApproval|group|builtIn|fromLatin1|khataIdsOf|accountLogNameFor)\w*$)");
  std::set<std::string> out;
  for (const auto& file : std::filesystem::directory_iterator(reposDir)) {
    if (file.path().extension() != ".h") continue;
    const std::string src = codeOnly(readText(file.path()));
    // The class must be defined here: a forward declaration reaches its semicolon before any brace
    // and does not match.
    static const std::regex classHead(R"(\bclass\s+(\w+Repo)\b[^;{]*\{)");
    for (auto m = std::sregex_iterator(src.begin(), src.end(), classHead); m != std::sregex_iterator(); ++m) {
      const std::string cls = (*m)[1];
      const std::size_t open = m->position() + m->length() - 1;
      const std::size_t end = closeOf(src, open) - 1;
      // Members of a class are private until a label says otherwise.
      bool isPublic = false;
      std::string stmt;
      // Semicolons and braces inside parentheses, such as a default argument of {}, do not end a
      // declaration.
      int parens = 0;
      const auto take = [&] {
        static const std::regex label(R"((public|private|protected)\s*:(?!:))");
        std::smatch l;
        std::string s = stmt;
        stmt.clear();
        // Labels end in a colon and not a semicolon, so they arrive glued to the front of the next
        // declaration. They are read before any early return, or the access would be lost for the
        // members that follow.
        while (std::regex_search(s, l, label)) {
          isPublic = l[1] == "public";
          s = l.suffix();
        }
        s = std::regex_replace(s, std::regex(R"(\s+)"), " ");
        if (!isPublic || s.empty()) return;
        if (std::regex_search(s, std::regex(R"(^\s*(static|using|friend|typedef|enum|struct|class)\b)"))) return;
        // A const method is taken for a read, whatever its name.
        if (std::regex_search(s, std::regex(R"(\)\s*const\b|=\s*(delete|default)\b|\boperator\b)"))) return;
        const std::string name = lastPart(nameBeforeParen(std::regex_replace(s, std::regex(R"(^\s*template\s*<[^()]*>)"), "")));
        if (name.empty() || name == cls || name == "~" + cls || std::regex_match(name, reads)) return;
        out.insert(name);
      };
      for (std::size_t i = open + 1; i < end; ++i) {
        const char c = src[i];
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (c == ';' && parens == 0) {
          take();
        } else if (c == '{' && parens == 0) {
          take();
          // An inline body is skipped, so the calls in it are not taken for declarations.
          i = closeOf(src, i) - 1;
        } else {
          stmt += c;
        }
      }
    }
  }
  return out;
}

std::set<std::string> waitThenWriteSites(const std::filesystem::path& featuresDir, const std::set<std::string>& writes) {
  struct Source {
    std::string rel;
    std::string text;
    std::vector<Function> fns;
  };
  std::vector<Source> sources;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(featuresDir)) {
    if (entry.path().extension() != ".cpp") continue;
    // generic_string gives forward slashes on every platform, which the "common/kit/" test and the
    // reported names rely on.
    Source src{std::filesystem::relative(entry.path(), featuresDir).generic_string(), codeOnly(readText(entry.path())), {}};
    src.fns = functionsOf(src.text);
    sources.push_back(std::move(src));
  }
  // Which functions write, directly or through the functions they call: a method of the
  // same class, or a free function (of the same file first). A function that waits
  // itself is not counted as its caller's write: what it writes after its wait is its
  // own site.
  std::map<std::pair<std::string, std::string>, bool> writesOf;  // (file, name)
  std::set<std::pair<std::string, std::string>> waiting;
  std::map<std::string, std::vector<std::string>> filesOfFree;
  for (const Source& src : sources)
    for (const Function& f : src.fns) {
      const std::string body = src.text.substr(f.begin, f.end - f.begin);
      // Overloads in one file share an entry, so one that writes marks them all.
      auto& w = writesOf[{src.rel, f.name}];
      w = w || !writesCalledIn(body, writes).empty();
      if (!awaitsIn(body).empty()) waiting.insert({src.rel, f.name});
      // A method defined inside its class body has no qualifier in its name, so it is kept among
      // the free functions.
      if (f.name.find("::") == std::string::npos) filesOfFree[f.name].push_back(src.rel);
    }
  const auto writesOnItsOwn = [&](const std::string& file, const std::string& name) {
    return !waiting.contains({file, name}) && writesOf[{file, name}];
  };
  std::map<std::string, std::set<std::string>> filesOfMethod;  // a class's methods may be spread over files
  for (const Source& src : sources)
    for (const Function& f : src.fns)
      if (f.name.find("::") != std::string::npos) filesOfMethod[f.name].insert(src.rel);
  const auto calledWrites = [&](const std::string& rel, const std::string& caller, const std::set<std::string>& calls) {
    const std::size_t k = caller.rfind("::");
    const std::string cls = k == std::string::npos ? std::string() : caller.substr(0, k + 2);
    for (const std::string& name : calls) {
      if (cls + name == caller) continue;
      // A method of the caller's own class hides a free function of the same name, as in C++, so
      // the free one is not looked at even when the method does not write.
      if (!cls.empty()) {
        const auto m = filesOfMethod.find(cls + name);
        if (m != filesOfMethod.end()) {
          for (const std::string& file : m->second)
            if (writesOnItsOwn(file, cls + name)) return true;
          continue;
        }
      }
      const auto free = filesOfFree.find(name);
      if (free == filesOfFree.end()) continue;
      const bool here = std::find(free->second.begin(), free->second.end(), rel) != free->second.end();
      // A function in another file is followed when just one definition of that name was recorded;
      // with several, the text cannot tell which is meant.
      if (here ? writesOnItsOwn(rel, name) : free->second.size() == 1 && writesOnItsOwn(free->second.front(), name)) return true;
    }
    return false;
  };
  std::map<std::pair<std::string, std::string>, std::set<std::string>> callsOf;
  for (const Source& src : sources)
    for (const Function& f : src.fns) {
      const auto calls = ownCallsIn(src.text.substr(f.begin, f.end - f.begin));
      callsOf[{src.rel, f.name}].insert(calls.begin(), calls.end());
    }
  // Marks travel up the calls until a pass adds none. If a calls b and b calls c, which writes, b
  // is marked first and a after it. Marks are not taken back, so the loop ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Source& src : sources)
      for (const Function& f : src.fns) {
        // The reference stays valid although calledWrites may add entries to the same map, because
        // inserting into a std::map does not move its elements.
        bool& w = writesOf[{src.rel, f.name}];
        if (!w && calledWrites(src.rel, f.name, callsOf[{src.rel, f.name}])) w = grew = true;
      }
  }
  std::set<std::string> out;
  for (const Source& src : sources) {
    // These files are left out of the report, yet their functions took part in the marking above,
    // so calls into them still count.
    if (src.rel.starts_with("common/kit/")) continue;
    for (const Function& f : src.fns) {
      const std::string body = src.text.substr(f.begin, f.end - f.begin);
      for (const std::size_t at : awaitsIn(body)) {
        const auto [from, to] = coroutineAround(src.text, f, f.begin + at);
        const std::string co = src.text.substr(from, to - from);
        // The coroutine's own text is searched, not the whole function's: a write outside a
        // waiting lambda does not count for that lambda's wait. The function's name is still
        // passed, so calls on the page resolve to its class.
        if (!writesCalledIn(co, writes).empty() || calledWrites(src.rel, f.name, ownCallsIn(co))) {
          out.insert(src.rel + ": " + f.name);
          // One entry per function is enough, however many of its waits qualify.
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace qirvane::test
