/*
 * Gives a file's bytes read-only, mapped through the platform layer or, failing that, read into
 * copy_; close releases either form.
 */
#include "mapped_file.h"

#include "common/fs_name.h"
#include "common/platform.h"

namespace tuk {

MappedFile::~MappedFile() {
    close();
}

void MappedFile::close() {
    platform::unmapFile(map_, size_);
    map_ = nullptr;
    size_ = 0;
    copy_.clear();
}

bool MappedFile::open(std::string_view name) {
    close();
    const void* map = nullptr;
    bool isFile = false;
    if (platform::mapFile(name, map, size_, isFile)) {
        map_ = map;
        return true;
    }
    // Reading is tried only when the platform reports that the name is a file.
    return isFile && readWholeFile(name, copy_);
}

} // namespace tuk
