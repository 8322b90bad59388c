// file_search_test.cpp - the find-first search: wildcards, counts, plain
// paths, invalid patterns, sizes, the bound of one listing.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "dirlist_service.h"
#include "file_search.h"
#include "netns_fixture.h"

namespace zephrane::dirlist {
namespace {

struct MatchCase {
    const char *name;
    const char *pattern;
    bool matches;
};

TEST(WildcardTest, StarAndQuestionMark) {
    const MatchCase cases[] = {
        {"a.txt", "*", true},        {"a.txt", "*.txt", true},     {"a.txt", "*.tx", false},
        {"a.txt", "?.txt", true},    {"ab.txt", "?.txt", false},   {".txt", "?.txt", false},
        {"a.txt", "a.txt", true},    {"A.txt", "a.txt", false},    {"abc", "a*c", true},
        {"ac", "a*c", true},         {"abcbc", "a*bc", true},      {"abcbd", "a*bc", false},
        {"x", "**", true},           {"", "*", true},              {"abc", "*?*?*?", true},
        {"ab", "*?*?*?", false},     {"file.tar.gz", "*.gz", true}, {"[a]", "[a]", true},
        {"a", "[a]", false},         {"aaaaaaaaaab", "*a*a*a*b", true},
    };
    for (const MatchCase &c : cases) {
        EXPECT_EQ(MatchesWildcards(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(WildcardTest, NamesHoldingWildcardCharacters) {
    // Names may hold '*' and '?' themselves; a pattern's '*' still stands
    // for any run, and its '?' for any one character.
    const char *const names[] = {"*abc", "?x", "a*b", "a?c", "plain.txt"};
    const struct {
        const char *pattern;
        std::vector<std::string> matched;
    } cases[] = {
        {"*", {"*abc", "?x", "a*b", "a?c", "plain.txt"}},
        {"a*", {"a*b", "a?c"}},
        {"*a*", {"*abc", "a*b", "a?c", "plain.txt"}},
        {"?x", {"?x"}},
        {"??", {"?x"}},
        {"a?*", {"a*b", "a?c"}},
        {"*b*", {"*abc", "a*b"}},
        {"*c", {"*abc", "a?c"}},
        {"a*b", {"a*b"}},
        {"**abc", {"*abc"}},
        {"*?*", {"*abc", "?x", "a*b", "a?c", "plain.txt"}},
        {"?a*", {"*abc"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> matched;
        for (const char *name : names) {
            if (MatchesWildcards(name, c.pattern)) matched.push_back(name);
        }
        EXPECT_EQ(matched, c.matched) << c.pattern;
    }
}

class FileSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        for (int i = 0; i < 10; ++i) {
            Write("file" + std::to_string(i) + ".txt", std::string(static_cast<size_t>(i) * 10, 'x'));
        }
        Write("notes.md", "abc");
        ASSERT_EQ(::mkdir((temp_.path() + "/sub").c_str(), 0755), 0);
    }
    void Write(const std::string &name, const std::string &contents) {
        std::ofstream(temp_.path() + "/" + name) << contents;
    }
    // The names the directory yields for the pattern's matches, in its order.
    std::vector<std::string> DirectoryOrder(const std::string &pattern) {
        std::vector<std::string> names;
        DIR *dir = ::opendir(temp_.path().c_str());
        while (const dirent *entry = ::readdir(dir)) {
            if (MatchesWildcards(entry->d_name, pattern) && std::string(entry->d_name) != "." &&
                std::string(entry->d_name) != "..") {
                names.push_back(entry->d_name);
            }
        }
        ::closedir(dir);
        return names;
    }
    static std::vector<std::string> Names(const std::vector<FoundFile> &found) {
        std::vector<std::string> names;
        for (const FoundFile &f : found) names.push_back(f.name);
        return names;
    }

    kvrpc::testing::TempDir temp_;
};

TEST_F(FileSearchTest, CountTakesTheFirstMatchesInDirectoryOrder) {
    const std::vector<std::string> order = DirectoryOrder("*.txt");
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(Names(FindFiles(temp_.path() + "/*.txt", 3)),
              std::vector<std::string>(order.begin(), order.begin() + 3));
    EXPECT_EQ(Names(FindFiles(temp_.path() + "/*.txt", 100)), order);
}

TEST(FileSearchWildcardNamesTest, AStarListsNamesThatHoldWildcards) {
    kvrpc::testing::TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    for (const char *name : {"*abc", "?x", "a*b", "a?c", "plain.txt"}) {
        std::ofstream(temp.path() + "/" + name) << "x";
    }
    const auto sorted = [](std::vector<FoundFile> found) {
        std::vector<std::string> names;
        for (const FoundFile &f : found) names.push_back(f.name);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(FindFiles(temp.path() + "/*", 100)),
              (std::vector<std::string>{"*abc", "?x", "a*b", "a?c", "plain.txt"}));
    EXPECT_EQ(sorted(FindFiles(temp.path() + "/a*", 100)), (std::vector<std::string>{"a*b", "a?c"}));
}

TEST_F(FileSearchTest, CountBelowOneStillGivesTheFirstMatch) {
    const std::string first = DirectoryOrder("*.txt").front();
    for (const int32_t count : {0, -1, INT32_MIN}) {
        EXPECT_EQ(Names(FindFiles(temp_.path() + "/*.txt", count)), std::vector<std::string>{first}) << count;
    }
}

TEST_F(FileSearchTest, EntriesCarryTheirSizesDirectoriesZero) {
    const std::vector<FoundFile> found = FindFiles(temp_.path() + "/*", 100);
    ASSERT_EQ(found.size(), 12u); // ten files, notes.md, sub; no "." or ".."
    for (const FoundFile &f : found) {
        if (f.name == "sub") {
            EXPECT_EQ(f.size, 0);
        } else if (f.name == "notes.md") {
            EXPECT_EQ(f.size, 3);
        } else {
            EXPECT_EQ(f.size, (f.name[4] - '0') * 10) << f.name;
        }
    }
}

TEST_F(FileSearchTest, PlainPathMatchesItself) {
    const auto file = FindFiles(temp_.path() + "/file4.txt", 5);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].name, "file4.txt");
    EXPECT_EQ(file[0].size, 40);
    const auto folder = FindFiles(temp_.path() + "/sub", 5);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0].name, "sub");
    EXPECT_EQ(folder[0].size, 0);
}

TEST_F(FileSearchTest, NothingForNoMatchOrInvalidPattern) {
    const std::string base = temp_.path();
    for (const std::string &pattern :
         {base + "/*.none", base + "/missing", base + "/nodir/*", base + "/", std::string(""), base + "/s*/x",
          base + "/?ub/*", std::string("/no/such/folder/*"), base + "/file1.txt/*"}) {
        EXPECT_TRUE(FindFiles(pattern, 10).empty()) << pattern;
    }
}

TEST_F(FileSearchTest, SizeIsTheLow32Bits) {
    const std::string path = temp_.path() + "/big.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t{1} << 32) + 7), 0); // sparse
    ::close(fd);
    const auto found = FindFiles(path, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 7);
    ASSERT_EQ(::truncate(path.c_str(), 0xFFFFFFF0), 0);
    EXPECT_EQ(FindFiles(path, 1)[0].size, -16);
}

TEST(FileSearchBoundTest, TheLongestListingFitsOneDatagram) {
    kvrpc::testing::TempDir temp;
    for (int i = 0; i < 260; ++i) {
        std::string name = std::to_string(i);
        name.append(255 - name.size(), 'n'); // the longest name a directory holds
        std::ofstream(temp.path() + "/" + name) << "x";
    }
    std::string pattern = temp.path() + "/*";
    Query query{1000, pattern.data()};
    Listing listing = ListFiles(query);
    size_t entries = 0;
    for (const Entry *e = listing.first; e != nullptr; e = e->next) ++entries;
    EXPECT_EQ(entries, kMaxListingEntries);

    std::vector<char> datagram(kvrpc::kMaxUdpDatagram - 24); // beside the accepted-reply header
    kvrpc::XDR encoder;
    kvrpc::xdrmem_create(&encoder, datagram.data(), static_cast<kvrpc::u_int>(datagram.size()), kvrpc::XDR_ENCODE);
    EXPECT_TRUE(xdr_listing(&encoder, &listing));
    kvrpc::xdr_free(kXdrListing, &listing);
}

} // namespace
} // namespace zephrane::dirlist
