// The explorer's and the side pane's images, loaded once from the
// application folder.
#include "dialogs/model/PaneImages.h"

#include "platform/UserFolders.h"

#include <array>
#include <string>

namespace qm {

namespace {

constexpr const char* kExplorerImages[PiCount] = {
    "folder",
    "folder-open",
    "model-default",
    "model-class",
    "model-usecase",
    "model-sequence",
    "model-collaboration",
    "model-state",
    "model-interaction",
    "model-implementation",
    "link-tool",
    "place-tool",
    "link-stereotype",
    "place-stereotype",
    "file",
};
constexpr const char* kTabImages[] = {"tab-lister", "tab-annotation", "tab-locater", "tab-matrix",
                                      "tab-reference"};

QIcon Load(const char* name) {
    const std::string folder = ApplicationFolder();
    if (folder.empty())
        return {};
    return QIcon(QString::fromStdString(folder + "/Icons/panes/" + name + ".png"));
}

template <size_t N> const QIcon& Pick(const char* const (&names)[N], int index) {
    static const QIcon empty;
    static std::array<QIcon, N> icons;
    static std::array<bool, N> loaded{};
    static std::string loadedFrom;
    if (index < 0 || size_t(index) >= N)
        return empty;
    // The images belong to the folder they were read from: another folder
    // (a second installation chosen at run time) reads them afresh.
    if (const std::string folder = ApplicationFolder(); folder != loadedFrom) {
        icons = {};
        loaded = {};
        loadedFrom = folder;
    }
    if (!loaded[size_t(index)]) {
        icons[size_t(index)] = Load(names[index]);
        loaded[size_t(index)] = true;
    }
    return icons[size_t(index)];
}

} // namespace

const QIcon& PaneImage(int index) {
    return Pick(kExplorerImages, index);
}

const QIcon& TabImage(int index) {
    return Pick(kTabImages, index);
}

} // namespace qm
