#pragma once

#include "conversionrun.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarnivo::test {

// A new folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name, const std::string& content) const;
    // Every name in the folder, to see that no temporary file was left behind.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& content);

// A version 4 EDL with the given rows, CR LF after every line.
std::string edl4(const std::vector<std::string>& rows);
// The same rows converted: the two new columns on the header and every row.
std::string edl5(const std::vector<std::string>& rows);

#ifndef _WIN32
// Makes a file or folder one that even the superuser may not change (the immutable flag), or,
// for anyone else, one without write permission; undone when the guard ends.
class WriteProtection {
public:
    explicit WriteProtection(const std::filesystem::path& path);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

private:
    void setImmutable(bool on) const;

    std::filesystem::path path_;
    std::filesystem::perms permissions_;
};
#endif

// Answers a run's questions from a script and records what the run asked and told.
class ScriptedQuestions : public RunQuestions {
public:
    explicit ScriptedQuestions(ConversionResult answer = ConversionResult::Skip) : answer_(answer) {}

    ConversionResult AskSkipFile(const std::filesystem::path& file) override
    {
        asked.push_back(file);
        return answer_;
    }
    void ShowConversionDone(const RunCounts&) override { ++doneShown; }

    std::vector<std::filesystem::path> asked;
    int doneShown = 0;

private:
    ConversionResult answer_;
};

} // namespace tarnivo::test
