/*
 * Creates the burner's CD-Text object on first access, then returns it.
 */
#include "cd/cquillon_cdtext.h"
#include "drive/cquillon_cdvdburnergrabber.h"

CQuillon_CdText& CQuillon_CdvdBurnerGrabber::CdText()
{
    if (!cdText_)
        cdText_ = std::make_shared<CQuillon_CdText>();
    return *cdText_;
}
