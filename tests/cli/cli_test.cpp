// tarnivo-cli as scripts see it: exit status, standard output and standard error.
#include "keptcopyindex.h"
#include "platformfile.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Where the tool's standard output goes: a file of the test's own, the file named, or a descriptor
// the test holds.
struct Output {
    fs::path file;
    int descriptor = -1;
};

// Runs the tool in the test's folder, with no terminal on standard input (`input`) and the
// signals as a shell leaves them.
Result runCli(const std::vector<std::string>& arguments, const TempFolder& folder, const Output& output = {},
              const fs::path& input = "/dev/null")
{
    const bool toOwnFile = output.file.empty() && output.descriptor < 0;
    const fs::path out = toOwnFile ? folder.path() / ".stdout" : output.file, err = folder.path() / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    if (output.descriptor >= 0)
        posix_spawn_file_actions_adddup2(&actions, output.descriptor, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(TARNIVO_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    Result result;
    if (posix_spawn(&child, TARNIVO_CLI, &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (toOwnFile) {
        result.output = readBytes(out);
        fs::remove(out);
    }
    result.errors = readBytes(err);
    fs::remove(err);
    return result;
}

const std::vector<std::string> Rows{"1;    0;    0.0000;    AUDIO"};
const std::string Version4 = edl4(Rows);
const std::string Version5 = edl5(Rows);
const std::string Other = "notes\r\n";
// Already converted: the header of 28 columns.
const std::string Later = Version5;

std::string question(const fs::path& file, const std::string& answer)
{
    return "tarnivo-cli: File " + file.string() + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue? " + answer +
           "\n";
}

TEST(Cli, ConvertsAndTellsTheRunsEnd)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4), other = folder.file("b.txt", Other),
               last = folder.file("c.txt", Version4);

    const Result noAnswer = runCli({edl, other, last}, folder);
    EXPECT_EQ(noAnswer.exitCode, 3);
    EXPECT_EQ(noAnswer.output, "");
    EXPECT_EQ(noAnswer.errors, question(other, "no"));
    EXPECT_EQ(readBytes(edl), Version5);
    EXPECT_EQ(readBytes(last), Version4);

    const Result yes = runCli({"-y", other, last}, folder);
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_EQ(yes.output, "Conversion done: 1 converted, 1 skipped\n");
    EXPECT_EQ(yes.errors, question(other, "yes"));
    EXPECT_EQ(readBytes(last), Version5);
    EXPECT_EQ(readBytes(other), Other);

    const Result no = runCli({"--no", edl}, folder);
    EXPECT_EQ(no.exitCode, 3);
    EXPECT_EQ(no.errors, question(edl, "no"));
}

TEST(Cli, FileErrorsEndWithTheReportedTextAndStatus1)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4), later = folder.file("c.txt", Version4);
    const fs::path missing = folder.path() / "gone", missingDot = folder.path() / "gone.";

    const Result result = runCli({edl, missing, later}, folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "tarnivo-cli: Cannot open file " + missing.string() + ".\nNo such file or directory\n");
    EXPECT_EQ(readBytes(edl), Version5);
    EXPECT_EQ(readBytes(later), Version4);

    EXPECT_EQ(runCli({missingDot}, folder).errors,
              "tarnivo-cli: Cannot open file " + missingDot.string() + "\nNo such file or directory\n");
}

// One line per file for what became of it, in the words the window shows beside it.
TEST(Cli, VerboseTellsWhatBecameOfEachFile)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4), other = folder.file("b.txt", Other),
               later = folder.file("c.txt", Version4);
    const fs::path missing = folder.path() / "gone.txt";

    const Result failed = runCli({"-v", "-y", edl, other, missing, later}, folder);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output, edl.string() + ": Converted\n" + other.string() + ": Skipped: not a version 4 EDL\n" +
                                 missing.string() + ": Cannot open file " + missing.string() +
                                 ": No such file or directory\n");
    EXPECT_EQ(readBytes(later), Version4);

    const Result stopped = runCli({"--verbose", "--no", later, other, edl}, folder);
    EXPECT_EQ(stopped.exitCode, 3);
    EXPECT_EQ(stopped.output, later.string() + ": Converted\n" + other.string() + ": Stopped here: not a version 4 EDL\n");

    // Converted by now, and asked about in the same words as any other file.
    const Result again = runCli({"-v", "-y", edl, later}, folder);
    EXPECT_EQ(again.output, edl.string() + ": Skipped: already in a later layout\n" + later.string() +
                                ": Skipped: already in a later layout\nConversion done: 0 converted, 2 skipped\n");
    EXPECT_EQ(again.errors, question(edl, "yes") + question(later, "yes"));

    EXPECT_EQ(runCli({"-y", later}, folder).output, "Conversion done\n"); // and without it, no such lines
}

// A folder's `*.txt` names a file twice when a link in it leads to another of its files: the file is
// converted once, and the second name is told to be the same file rather than asked about as a
// file of another kind.
TEST(Cli, NamesOfOneFileAreOneFile)
{
    TempFolder folder;
    const auto first = folder.file("cut1.txt", Version4), second = folder.file("cut2.txt", Version4);
    fs::create_symlink("cut2.txt", folder.path() / "current.txt");

    const Result result = runCli({"-v", "current.txt", "cut1.txt", "cut2.txt", "./cut1.txt"}, folder);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "current.txt: Converted\ncut1.txt: Converted\ncut2.txt: the same file as current.txt\n"
                             "./cut1.txt: the same file as cut1.txt\nConversion done: 2 converted, 0 skipped\n");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(second), Version5);
}

// A project's folder: every version 4 EDL in it and its subfolders, whatever its name, in name
// order; other files untouched and not asked about; links, a pipe and the kept copies' folder
// within it neither followed nor opened (a pipe opened would hang the run).
TEST(Cli, RecursiveConvertsAFoldersEdlsByTheirFirstBytes)
{
    KeptCopiesHome kept; // the project holds the folder of kept copies
    TempFolder outside;
    const fs::path project = kept.home();
    for (const char* folder : {"b reel/scene 2", "a", "a b", "empty"})
        fs::create_directories(project / folder);
    fs::create_directories(kept.folder());
    const std::vector<std::string> edls{"b reel/scene 2/cut", "a.txt", "a/edit.edl", "a b/x.TXT", "B.txt"};
    for (const std::string& name : edls)
        writeBytes(project / name, Version4);
    writeBytes(project / "a/notes.txt", Other);
    writeBytes(project / "a/done.txt", Later);
    writeBytes(kept.folder() / "copy.txt", Version4);
    const auto linkedEdl = outside.file("linked.txt", Version4);
    fs::create_directory_symlink(outside.path(), project / "a/outside");
    fs::create_symlink(linkedEdl, project / "a/link.txt");
    ASSERT_EQ(::mkfifo((project / "a/pipe.txt").c_str(), 0600), 0);

    const Result result = runCli({"-r", "-v", project.string()}, outside);
    const std::string p = project.string() + "/";
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, p + "B.txt: Converted\n" + p + "a/done.txt: Skipped: already in a later layout\n" + p +
                                 "a/edit.edl: Converted\n" + p + "a/notes.txt: Skipped: not a version 4 EDL\n" + p +
                                 "a b/x.TXT: Converted\n" + p + "a.txt: Converted\n" + p +
                                 "b reel/scene 2/cut: Converted\nConversion done: 5 converted, 2 skipped\n");
    EXPECT_EQ(result.errors, "");
    for (const std::string& name : edls)
        EXPECT_EQ(readBytes(project / name), Version5) << name;
    EXPECT_EQ(readBytes(project / "a/notes.txt"), Other);
    EXPECT_EQ(readBytes(linkedEdl), Version4);
    EXPECT_EQ(readBytes(kept.folder() / "copy.txt"), Version4);

    // A second run changes nothing and asks nothing; a file named is still asked about.
    const Result again = runCli({"--recursive", project.string(), (project / "a/notes.txt").string()}, outside);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, "Conversion done: 0 converted, 7 skipped\n");
    EXPECT_EQ(again.errors, "");
    EXPECT_EQ(runCli({"-r", "-n", "a/notes.txt"}, TempFolder()).exitCode, 1);

    // Without -r, a folder is a name that cannot be opened, as it always was.
    const Result folderNamed = runCli({project.string()}, outside);
    EXPECT_EQ(folderNamed.exitCode, 1);
    EXPECT_NE(folderNamed.errors.find("Cannot open file " + project.string()), std::string::npos) << folderNamed.errors;
}

struct KeepGoingCase {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
    std::vector<std::string> converted; // of a.txt, c.txt, e.txt
    std::string errors;
};

// A file that cannot be read ends the run there, unless -k: then each is reported and the run goes
// on, whether the failed file is first, between converted files that wait to be put in place, or
// last.
TEST(Cli, KeepGoingReportsEachFailedFileAndGoesOn)
{
    const std::string missing = "tarnivo-cli: Cannot open file gone.txt.\nNo such file or directory\n",
                      folderError = "tarnivo-cli: Cannot open file sub.\n";
    const std::vector<KeepGoingCase> cases{
        {"stops", {"a.txt", "gone.txt", "c.txt"}, 1, "", {"a.txt"}, missing},
        {"goes on", {"-k", "a.txt", "gone.txt", "c.txt", "sub", "e.txt"}, 1,
         "Conversion done: 3 converted, 0 skipped, 2 failed\n", {"a.txt", "c.txt", "e.txt"}, missing + folderError},
        {"first and last", {"--keep-going", "gone.txt", "a.txt", "c.txt", "sub"}, 1,
         "Conversion done: 2 converted, 0 skipped, 2 failed\n", {"a.txt", "c.txt"}, missing + folderError},
        {"none failed", {"-k", "a.txt"}, 0, "Conversion done\n", {"a.txt"}, ""},
        {"only one", {"-k", "gone.txt"}, 1, "Conversion done: 0 converted, 0 skipped, 1 failed\n", {}, missing},
        {"stopped", {"-k", "-n", "a.txt", "gone.txt", "b.txt", "c.txt"}, 3, "", {"a.txt"}, missing + question("b.txt", "no")},
    };
    for (const KeepGoingCase& c : cases) {
        TempFolder folder;
        for (const char* name : {"a.txt", "c.txt", "e.txt"})
            folder.file(name, Version4);
        folder.file("b.txt", Other);
        fs::create_directory(folder.path() / "sub");
        const Result result = runCli(c.arguments, folder);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        // The reason a folder cannot be opened is the system's own words.
        std::string errors = result.errors;
        for (std::size_t at = errors.find("file sub.\n"); at != std::string::npos; at = errors.find("file sub.\n", at + 1))
            errors.erase(at + 10, errors.find('\n', at + 10) - (at + 10) + 1);
        EXPECT_EQ(errors, c.errors) << c.name;
        for (const char* name : {"a.txt", "c.txt", "e.txt"}) {
            const bool converted = std::find(c.converted.begin(), c.converted.end(), name) != c.converted.end();
            EXPECT_EQ(readBytes(folder.path() / name), converted ? Version5 : Version4) << c.name << ": " << name;
        }
    }
}

// Names from a list, as another program writes them: one a line, or each ended by a NUL byte, and
// taken as the bytes they are (a line break or Latin-1 in a name).
TEST(Cli, FilesFromTakesNamesAsBytes)
{
    TempFolder folder;
    const std::vector<std::string> names{"two\nlines.txt", "caf\xE9.txt", "-y.txt", "plain.txt"};
    for (const std::string& name : names)
        folder.file(name, Version4);
    std::string nulList;
    for (const std::string& name : names)
        nulList += name + '\0';
    const auto list = folder.file(".list", nulList);

    const Result fromInput = runCli({"-v", "-0", "--files-from=-"}, folder, {}, list);
    EXPECT_EQ(fromInput.exitCode, 0) << fromInput.errors;
    EXPECT_EQ(fromInput.output, "'two'$'\\n''lines.txt': Converted\n'caf'$'\\351''.txt': Converted\n"
                                "-y.txt: Converted\nplain.txt: Converted\nConversion done: 4 converted, 0 skipped\n");
    for (const std::string& name : names)
        EXPECT_EQ(readBytes(folder.path() / name), Version5) << name;

    // One a line, after the names given, an empty line left out.
    const auto edl = folder.file("given.txt", Version4), listed = folder.file("listed.txt", Version4);
    folder.file(".lines", "listed.txt\n\ncaf\xE9.txt\n");
    const Result fromFile = runCli({"-v", "-y", "given.txt", "--files-from", ".lines"}, folder);
    EXPECT_EQ(fromFile.output, "given.txt: Converted\nlisted.txt: Converted\n'caf'$'\\351''.txt': Skipped: already in "
                               "a later layout\nConversion done: 2 converted, 1 skipped\n");
    EXPECT_EQ(readBytes(listed), Version5);

    const Result noList = runCli({"--files-from=none"}, folder);
    EXPECT_EQ(noList.exitCode, 1);
    EXPECT_EQ(noList.errors, "tarnivo-cli: Cannot open file none.\nNo such file or directory\n");
}

// A file whose earlier rewrite in place was cut short, its original still in a kept copy: the run
// ends there, naming the copy, and the file is left alone.
TEST(Cli, AnUnfinishedRewriteIsToldOf)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto edl = folder.file("a.txt", Version4), left = folder.file("b.txt", Version4);
    fs::create_directories(kept.folder());
    const fs::path copy = kept.folder() / keptCopyName(left, InputFile(left).lastingIdentity(), 0, 1);
    writeBytes(copy, Version4);

    const Result result = runCli({"a.txt", "b.txt"}, folder);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "tarnivo-cli: An earlier rewrite of file b.txt did not finish.\nIts original content is kept in " +
                                 copy.string() + "\n");
    EXPECT_EQ(readBytes(edl), Version5);
    EXPECT_EQ(readBytes(left), Version4);
}

TEST(Cli, CheckTellsEachFileAndWritesNothing)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4), other = folder.file("b.txt", Other),
               later = folder.file("c.txt", Later);

    const Result mixed = runCli({"--check", edl, other, later}, folder);
    EXPECT_EQ(mixed.exitCode, 3);
    EXPECT_EQ(mixed.output, edl.string() + ": version 4 EDL\n" + other.string() + ": not a version 4 EDL\n" +
                                later.string() + ": already in a later layout\n");
    EXPECT_EQ(readBytes(edl), Version4);
    EXPECT_EQ(runCli({"--check", later}, folder).exitCode, 3);

    EXPECT_EQ(runCli({edl, "--check"}, folder).exitCode, 0);
    const Result missing = runCli({"--check", (folder.path() / "gone").string(), edl}, folder);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, edl.string() + ": version 4 EDL\n");
    EXPECT_EQ(readBytes(edl), Version4);
}

TEST(Cli, UsageHelpAndVersion)
{
    TempFolder folder;
    const auto dashed = folder.file("-y.txt", Version4);
    // Each error on a line of its own after the tool's name, as GNU tools write theirs, then the usage.
    const std::vector<std::pair<std::vector<std::string>, std::string>> usageErrors{
        {{}, "no FILE given"},
        {{"--frobnicate", "a.txt"}, "unrecognized option '--frobnicate'"},
        {{"-y", "-n", "a.txt"}, "--yes and --no cannot be used together"},
        {{"-yn", "a.txt"}, "--yes and --no cannot be used together"},
        {{"-y"}, "no FILE given"},
        {{"-yx", "a.txt"}, "invalid option -- 'x'"},
        {{"--ve", "a.txt"}, "option '--ve' is ambiguous; possibilities: '--verbose' '--version'"},
        {{"--n", "a.txt"}, "option '--n' is ambiguous; possibilities: '--no' '--null'"},
        {{"--=1", "a.txt"}, "unrecognized option '--=1'"},
        {{"--yes=1", "a.txt"}, "option '--yes' doesn't allow an argument"},
        {{"a.txt", "--files-from"}, "option '--files-from' requires an argument"},
        {{"--files-from=a", "--files-from", "b"}, "--files-from can be given only once"},
        {{"-0", "a.txt"}, "--null is for names read with --files-from"},
        {{"-rkx", "a.txt"}, "invalid option -- 'x'"}};
    for (const auto& [arguments, error] : usageErrors) {
        const Result result = runCli(arguments, folder);
        EXPECT_EQ(result.exitCode, 2) << error;
        EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')), "tarnivo-cli: " + error);
        EXPECT_NE(result.errors.find("\nUsage: tarnivo-cli"), std::string::npos) << error;
    }
    for (const char* version : {"--version", "--vers"}) {
        const Result result = runCli({version}, folder);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, "tarnivo-cli (Tarnivo) 1.0.0.0\nCopyright (C) 2005 MOLTREX\n"
                                 "License: freeware\nTarnivo is freeware from MOLTREX.\n");
    }
    const Result help = runCli({"--help"}, folder);
    for (const char* shortened : {"-vh", "--he"})
        EXPECT_EQ(runCli({shortened}, folder).output, help.output) << shortened;
    EXPECT_EQ(help.exitCode, 0);
    // Every option is listed, each one's description starting in the same column.
    std::istringstream lines(help.output);
    std::vector<std::string> options;
    std::set<std::size_t> descriptionColumns;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0 && line.rfind("      --", 0) != 0)
            continue;
        const std::size_t namesEnd = line.find("  ", line.find('-'));
        options.push_back(line.substr(0, namesEnd));
        descriptionColumns.insert(line.find_first_not_of(' ', namesEnd));
    }
    EXPECT_EQ(options, (std::vector<std::string>{"  -y, --yes", "  -n, --no", "  -v, --verbose", "  -r, --recursive",
                                                 "  -k, --keep-going", "      --files-from=LIST", "  -0, --null",
                                                 "      --check", "  -h, --help", "      --version"}));
    EXPECT_EQ(descriptionColumns.size(), 1u);

    // After "--", names, however they look.
    const auto dashedToo = folder.file("--=1", Version4);
    EXPECT_EQ(runCli({"--", "-y.txt", "--=1"}, folder).exitCode, 0);
    EXPECT_EQ(readBytes(dashed), Version5);
    EXPECT_EQ(readBytes(dashedToo), Version5);
}

// Short options written together and long ones shortened, as a GNU tool's users write them.
TEST(Cli, OptionsAreWrittenAsForGnuTools)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4), other = folder.file("b.txt", Other);

    const Result together = runCli({"-yv", other, edl}, folder);
    EXPECT_EQ(together.exitCode, 0);
    EXPECT_EQ(together.output, other.string() + ": Skipped: not a version 4 EDL\n" + edl.string() +
                                   ": Converted\nConversion done: 1 converted, 1 skipped\n");

    const Result shortened = runCli({"--verb", "--no", other}, folder);
    EXPECT_EQ(shortened.exitCode, 3);
    EXPECT_EQ(shortened.output, other.string() + ": Stopped here: not a version 4 EDL\n");
    EXPECT_EQ(shortened.errors, question(other, "no"));

    EXPECT_EQ(runCli({"--ch", edl}, folder).output, edl.string() + ": already in a later layout\n");
}

TEST(Cli, OutputThatCannotBeWrittenIsAFailure)
{
    TempFolder folder;
    const auto edl = folder.file("a.txt", Version4);
    const Result result = runCli({"--check", edl}, folder, {"/dev/full"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "tarnivo-cli: cannot write to standard output: No space left on device\n");
}

// A reader of the output that goes away (as `tarnivo-cli -v *.txt | head -1` does) makes a failure
// to write the report, not a death half-way through the run: every file is converted, and no
// temporary file is left beside them.
TEST(Cli, AReaderThatGoesAwayCutsNoRunShort)
{
    TempFolder folder;
    std::vector<std::string> arguments{"-v", "-y"};
    for (int i = 0; i < 300; ++i)
        arguments.push_back(folder.file(std::to_string(i) + ".txt", Version4).string());
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    const Result result = runCli(arguments, folder, {{}, pipe[1]});
    ::close(pipe[1]);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "tarnivo-cli: cannot write to standard output: Broken pipe\n");
    for (std::size_t i = 2; i < arguments.size(); ++i)
        ASSERT_EQ(readBytes(arguments[i]), Version5) << arguments[i];
    EXPECT_EQ(folder.names().size(), arguments.size() - 2);
}

// A name with control characters, line breaks or bytes that are not UTF-8 is quoted as GNU tools
// quote one, so that one file is always one line and nothing in a name acts on the terminal.
TEST(Cli, NamesThatAreNotPlainTextAreQuoted)
{
    TempFolder folder;
    folder.file("two\nlines.txt", Version4);
    folder.file("\x1b]52;c;aGk=\x07.txt", Other); // would set the terminal's clipboard
    folder.file("caf\xE9.txt", Version4);          // Latin-1
    const std::string twoLines = "'two'$'\\n''lines.txt'", clipboard = "$'\\033'']52;c;aGk='$'\\007''.txt'",
                      latin1 = "'caf'$'\\351''.txt'";

    const Result verbose = runCli({"-v", "-y", "two\nlines.txt", "\x1b]52;c;aGk=\x07.txt", "caf\xE9.txt"}, folder);
    EXPECT_EQ(verbose.output, twoLines + ": Converted\n" + clipboard + ": Skipped: not a version 4 EDL\n" + latin1 +
                                  ": Converted\nConversion done: 2 converted, 1 skipped\n");
    EXPECT_EQ(verbose.errors,
              "tarnivo-cli: File " + clipboard + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue? yes\n");

    EXPECT_EQ(runCli({"--check", "two\nlines.txt"}, folder).output, twoLines + ": already in a later layout\n");
    EXPECT_EQ(runCli({"gone\r.txt"}, folder).errors,
              "tarnivo-cli: Cannot open file 'gone'$'\\r''.txt'\nNo such file or directory\n");
}

// A name beginning with "-" that a shell's `*.txt` hands over is taken for an option; the usage
// error names it, and must quote it as any other name, or the name sets the terminal's clipboard.
TEST(Cli, AnUnknownOptionIsQuotedAsANameIs)
{
    TempFolder folder;
    const std::string name = "-\x1b]52;c;aGk=\x07.txt";
    folder.file(name, Version4);
    const Result result = runCli({"-v", name}, folder);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors.find('\x1b'), std::string::npos) << testing::PrintToString(result.errors);
}

// A manual page as `man` shows it, each paragraph on one line; and what `man` warns of in it, as
// lintian asks it to.
std::pair<std::string, std::string> renderedManual(const std::string& page)
{
    const auto output = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char part[4096];
            for (std::size_t read; (read = std::fread(part, 1, sizeof part, pipe)) > 0;)
                text.append(part, read);
            ::pclose(pipe);
        }
        return text;
    };
    return {output("MANWIDTH=1000 man --nj --nh -E UTF-8 -l '" + page + "' 2>&1 | col -bx"),
            output("LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z '" + page + "' 2>&1 > /dev/null")};
}

// The lines of a rendered manual page's section, without their indent; a line for each paragraph.
std::vector<std::string> sectionLines(const std::string& manual, const std::string& heading)
{
    std::vector<std::string> lines;
    std::istringstream text(manual);
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] != ' ') {
            inSection = line == heading;
        } else if (inSection && !line.empty()) {
            lines.push_back(line.substr(line.find_first_not_of(' ')));
        }
    }
    return lines;
}

std::string collapsed(const std::string& text)
{
    std::string single;
    for (const char c : text) {
        if (c != ' ' || (!single.empty() && single.back() != ' '))
            single += c;
    }
    return single;
}

// The manual page tells the options, their descriptions and the exit statuses in the words of
// --help, and the same synopsis as the usage line.
TEST(Cli, TheManualPageTellsWhatHelpTells)
{
    TempFolder folder;
    const std::string help = runCli({"--help"}, folder).output;
    const auto [manual, warnings] = renderedManual(TARNIVO_CLI_MANUAL);
    EXPECT_EQ(warnings, "");

    std::vector<std::string> helpOptions, usage, statuses;
    std::istringstream lines(help);
    std::string exitStatus;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Usage: ", 0) == 0 || (!usage.empty() && line.rfind("       tarnivo-cli", 0) == 0))
            usage.push_back(line.substr(line.find("tarnivo-cli")));
        else if (line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0)
            helpOptions.push_back(collapsed(line.substr(line.find('-'))));
        else if (!helpOptions.empty() && exitStatus.empty() && line.rfind("          ", 0) == 0)
            helpOptions.back() += " " + collapsed(line.substr(line.find_first_not_of(' '))); // continued
        else if (line.rfind("Exit status: ", 0) == 0 || !exitStatus.empty())
            exitStatus += (exitStatus.empty() ? line.substr(13) : " " + line);
    }
    for (std::size_t start = 0; start < exitStatus.size();) {
        const std::size_t end = std::min(exitStatus.find("; ", start), exitStatus.size());
        statuses.push_back(exitStatus.substr(start, end - start));
        start = end + 2;
    }
    statuses.back().pop_back(); // the full stop

    std::vector<std::string> manualOptions;
    const std::vector<std::string> options = sectionLines(manual, "OPTIONS");
    for (std::size_t i = 0; i + 1 < options.size() && options[i][0] == '-'; i += 2)
        manualOptions.push_back(options[i] + " " + options[i + 1]);
    std::vector<std::string> manualStatuses;
    for (const std::string& status : sectionLines(manual, "EXIT STATUS"))
        manualStatuses.push_back(collapsed(status));

    EXPECT_EQ(manualOptions, helpOptions);
    EXPECT_EQ(manualStatuses, statuses);
    EXPECT_EQ(sectionLines(manual, "SYNOPSIS"), usage);
    EXPECT_NE(manual.find("Tarnivo 1.0.0.0"), std::string::npos) << "the version";
}

#ifdef TARNIVO_MANUAL
// The window program reads nothing from its command line, and its page says so.
TEST(Cli, TheWindowProgramsManualPageNamesNoOptions)
{
    const auto [manual, warnings] = renderedManual(TARNIVO_MANUAL);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(sectionLines(manual, "SYNOPSIS"), std::vector<std::string>{"tarnivo"});
    EXPECT_NE(manual.find("Tarnivo 1.0.0.0"), std::string::npos) << "the version";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

// Running out of memory is a file error like any other, not an abort. The tool is one static
// program that starts in about 2 MB of address space; a part of a file of more than a megabyte
// needs 1 MB more.
TEST(Cli, RunningOutOfMemoryIsReported)
{
    if (addressSanitizer)
        GTEST_SKIP() << "the address sanitizer needs far more address space than the limit allows";
    TempFolder folder;
    const std::string original = edl4(std::vector<std::string>(40000, Rows[0]));
    const auto edl = folder.file("a.txt", original);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{2816 << 10, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const int output = open((folder.path() / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, 2);
        execl(TARNIVO_CLI, TARNIVO_CLI, "-y", edl.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readBytes(folder.path() / ".stderr"), "tarnivo-cli: Cannot read file " + edl.string() + ".\nNot enough memory\n");
    EXPECT_TRUE(readBytes(edl) == original);
}

// Beyond the file size limit a write fails like any other, rather than ending the tool unheard.
TEST(Cli, AWriteBeyondTheFileSizeLimitIsReported)
{
    TempFolder folder;
    const std::string original = edl4(std::vector<std::string>(2000, Rows[0]));
    const auto edl = folder.file("a.txt", original);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const rlimit limit{original.size() + 100, previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Result result = runCli({edl}, folder);
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "tarnivo-cli: Cannot write file " + edl.string() + ".\nFile too large\n");
    EXPECT_TRUE(readBytes(edl) == original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.txt"});
}

} // namespace
} // namespace tarnivo::test
