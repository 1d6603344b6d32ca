#include "markupview/MarkupScratchRoot.h"

#include <cstdlib>
#include <vector>

#include "mac/PlatformRoot.h"

namespace fs = std::filesystem;

std::unique_ptr<MarkupScratchRoot> MarkupScratchRoot::make(const fs::path& file, std::string& error) {
    std::string pattern = (fs::temp_directory_path() / "markup-view-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "no temporary folder could be made for " + file.string();
        return nullptr;
    }
    const fs::path folder(name.data());
    const fs::path pages = folder / (kPageFolder + 1);
    std::error_code ec;
    fs::create_directory(pages, ec);
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            fs::copy_file(it->path(), pages / it->path().filename(), ec);
    }
    if (ec || !fs::is_regular_file(pages / file.filename())) {
        error = "the folder of " + file.string() + " could not be copied: " + ec.message();
        fs::remove_all(folder, ec);
        return nullptr;
    }
    const fs::path previous = mac::PlatformRoot::path();
    mac::PlatformRoot::setPath(folder);
    return std::unique_ptr<MarkupScratchRoot>(
        new MarkupScratchRoot(folder, previous, std::string(kPageFolder) + "/" + file.filename().string()));
}

MarkupScratchRoot::MarkupScratchRoot(fs::path folder, fs::path previous, std::string location)
    : folder_(std::move(folder)), previous_(std::move(previous)), location_(std::move(location)) {}

MarkupScratchRoot::~MarkupScratchRoot() {
    mac::PlatformRoot::setPath(previous_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}
