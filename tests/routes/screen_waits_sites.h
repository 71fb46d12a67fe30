#pragma once
// The screen actions that wait and then write, found in the screens' sources: every
// `co_await` (a question, a sheet, a picker, the e-mailed code, a server's answer) in a
// coroutine that writes through a repository, directly or through a function of the same
// file. A site is the file (under src/app/features) and the named function that holds
// the wait, "loans/loan_detail_screen.cpp: LoanDetailScreen::deletePerson"; a lambda
// counts as the function it is written in.
#include <filesystem>
#include <set>
#include <string>

namespace qirvane::test {

// C++ source with its comments dropped and its string and character literals emptied
// (line breaks kept).
std::string codeOnly(const std::string& in);

// The names of the repositories' public writes: the public methods of the classes named
// "...Repo" under `reposDir` that are not const, not static and not one of the reads
// (watch..., get..., list..., count...).
std::set<std::string> repositoryWriteNames(const std::filesystem::path& reposDir);

// The sites under `featuresDir` (every .cpp but the kit's own, whose waits are the
// screens' to await) that wait and then write one of `writes`.
std::set<std::string> waitThenWriteSites(const std::filesystem::path& featuresDir, const std::set<std::string>& writes);

}  // namespace qirvane::test
