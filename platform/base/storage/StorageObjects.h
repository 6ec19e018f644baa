#pragma once
// The COM objects over an open compound file: its storages, streams and element enumerators. All
// objects of one file share its state and a lock, so they may be used from different threads.

#include <functional>
#include <memory>

#include "platform/base/storage/StructuredStorage.h"

namespace platform::storage {

class CompoundFile;

// The root storage of an open file (one reference, for the caller). onClosed runs once the file is
// closed, when the root's last reference goes.
IStorage* MakeRootStorage(std::unique_ptr<CompoundFile> file, DWORD mode, std::function<void()> onClosed);

} // namespace platform::storage
