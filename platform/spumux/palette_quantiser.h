// A DVD subpicture has four colours. spumux refuses button pictures whose
// three layers (image, highlight, select) together hold more, transparency
// included, and fails on anti-aliased edges; so the layers are reduced
// together to one transparent colour plus at most three opaque ones, with
// hard edges.
#pragma once

#include <QImage>
#include <vector>

// Reduces the pictures in place; null pictures are skipped.
void QuantiseSubpictureLayers(std::vector<QImage*> layers);
