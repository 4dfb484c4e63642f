#pragma once
// File names made from names a disk or a person gave: readable, and unable to reach outside
// the folder they are put in.

#include <string>

// The name's ASCII letters and digits in lower case (at most 40), runs of anything else as one
// "-", then "-" and eight hex digits of a 32-bit FNV-1a hash of the whole name upper-cased, so
// names that differ only in case share a key ("x" stands in for a name without letters).
// Stored file and folder names are made of these keys: the rule never changes.
std::string NameKey(const std::string& name);
