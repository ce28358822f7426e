// Replaceable functions through which tests reach what a module cannot
// undo: the allocators of the modules that keep long-lived work arrays, and
// the end of the program.
#pragma once

#include <cstddef>

// Each module that keeps work arrays exposes one variable of this type,
// std::malloc unless a test puts in an allocator that fails; the module
// frees with std::free.
using AllocationHook = void* (*)(std::size_t bytes);

// Ends the program with `status` and does not return: std::exit unless a
// test puts in a function that ends only the call under test (by throwing).
using ProgramEndHook = void (*)(int status);
