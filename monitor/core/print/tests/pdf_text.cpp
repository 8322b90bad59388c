// pdf_text.cpp - reading a PDF back with pdftotext, pdfinfo and pdftoppm.
#include "pdf_text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace qmx::testing {

bool HavePopplerTools() {
    return std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null && "
                       "command -v pdftoppm >/dev/null") == 0;
}

std::string CommandOutput(const std::string &command) {
    std::string out;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string Words(std::string_view text) {
    std::stringstream in{std::string(text)};
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    return words;
}

std::vector<std::vector<PdfLine>> PdfPages(const std::string &path) {
    std::vector<std::vector<PdfLine>> pages;
    std::stringstream split(CommandOutput("pdftotext -layout '" + path + "' -"));
    for (std::string page; std::getline(split, page, '\f');) {
        std::vector<PdfLine> lines;
        std::stringstream in(page);
        for (std::string line; std::getline(in, line);) {
            const size_t start = line.find_first_not_of(' ');
            if (start != std::string::npos) lines.push_back({start, Words(line)});
        }
        if (!lines.empty()) pages.push_back(std::move(lines));
    }
    return pages;
}

std::string PdfInfo(const std::string &path) { return CommandOutput("pdfinfo '" + path + "'"); }

bool RenderFirstPage(const std::string &path, const std::string &pngBase) {
    const std::string command = "pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + path + "' '" + pngBase + "'";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(pngBase + ".png");
}

} // namespace qmx::testing
