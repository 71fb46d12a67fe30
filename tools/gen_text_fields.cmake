# Reads the text table (one record per line: name<TAB>english<TAB>roman urdu<TAB>hinglish)
# and writes an enum of its field names in field order, plus a table of the names.
# Usage: cmake -DINPUT=strings.tsv -DOUT_H=text_fields.h -DOUT_CPP=text_fields.cpp -P gen_text_fields.cmake

file(READ "${INPUT}" content)
# Only the names are needed; they are identifiers at the start of a line, followed by a tab.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_]*\t" raw "\n${content}")

# Names that are C++ keywords or alternative tokens get a trailing underscore.
set(reserved alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
  char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
  co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
  export extern false float for friend goto if inline int long mutable namespace new noexcept not
  not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
  return short signed sizeof static static_assert static_cast struct switch template this
  thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
  wchar_t while xor xor_eq signals slots emit foreach forever)

set(enum_body "")
set(names_body "")
set(n 0)
foreach(item IN LISTS raw)
  string(REGEX REPLACE "[\n\t]" "" name "${item}")
  set(ident "${name}")
  list(FIND reserved "${name}" kw)
  if(NOT kw EQUAL -1)
    set(ident "${name}_")
  endif()
  string(APPEND enum_body "  ${ident},\n")
  string(APPEND names_body "    \"${name}\",\n")
  math(EXPR n "${n} + 1")
endforeach()

set(h "// Generated from the text table at build time. Do not edit.\n#pragma once\n#include <cstdint>\n\nnamespace qirvane {\n\n// The text fields of Strings, in field order.\nenum class Txt : std::uint16_t {\n${enum_body}};\n\ninline constexpr int kTextFieldCount = ${n};\n\n// The field names as written in the table (for diagnostics and tests).\nconst char* textFieldName(Txt field);\n\n}  // namespace qirvane\n")
set(cpp "// Generated from the text table at build time. Do not edit.\n#include \"l10n/text_fields.h\"\n\nnamespace qirvane {\n\nconst char* textFieldName(Txt field) {\n  static const char* const names[] = {\n${names_body}    nullptr};\n  return names[static_cast<int>(field)];\n}\n\n}  // namespace qirvane\n")

# Write only on change, so an edit of a text does not rebuild every reader of the enum.
foreach(pair "OUT_H;h" "OUT_CPP;cpp")
  list(GET pair 0 outvar)
  list(GET pair 1 textvar)
  set(old "")
  if(EXISTS "${${outvar}}")
    file(READ "${${outvar}}" old)
  endif()
  if(NOT old STREQUAL "${${textvar}}")
    file(WRITE "${${outvar}}" "${${textvar}}")
  endif()
endforeach()
