// CKMTempFilePair: the ".seix" timeline and ".png" thumbnail files of an item,
// made together in the program's temporary folder and removed together when
// the pair ends. A copied pair has fresh files of its own.
#pragma once

#include "ckmitemtempfile.h"

class CKMTempFilePair {
public:
    CKMTempFilePair() : seix_(".seix"), png_(".png") {}

    const QString& SeixPath() const { return seix_.Path(); }
    const QString& PngPath() const { return png_.Path(); }
    CKMItemTempFile& Seix() { return seix_; }
    CKMItemTempFile& Png() { return png_; }

private:
    CKMItemTempFile seix_;
    CKMItemTempFile png_;
};
