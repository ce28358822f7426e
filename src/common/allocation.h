// Replaceable allocators of the modules that keep long-lived work arrays.
//
// Each such module exposes one variable of this type, std::malloc unless a
// test puts in an allocator that fails; the module frees with std::free.
#pragma once

#include <cstddef>

using AllocationHook = void* (*)(std::size_t bytes);
