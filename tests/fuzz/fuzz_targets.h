// The readers' fuzz entries. Each takes one input, runs it through the
// reader the program uses, writes what was read and reads that again: a
// crash, a hang or a file the program writes but cannot read back is a
// fault (the entry aborts). The replay driver and the libFuzzer build
// (tools/fuzz-build.sh) both call them.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzProjectFile(const uint8_t* data, size_t size);
int FuzzSeix(const uint8_t* data, size_t size);
int FuzzProfile(const uint8_t* data, size_t size);
// The input holds a template folder: "Pattern.xml" first, then files each
// after a line "--8<-- <path>" (relative to the template, or "Common/..."
// relative to the templates' root).
int FuzzTemplateFolder(const uint8_t* data, size_t size);
int FuzzSettings(const uint8_t* data, size_t size);
// The XML checks against the parser, on any text.
int FuzzXmlGuard(const uint8_t* data, size_t size);
