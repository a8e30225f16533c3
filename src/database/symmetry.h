#pragma once

// A position and its mirror images and rotations are one position for the database, so records
// are stored and looked up under a canonical key: the smallest, in key order, of the key's images
// under the board's symmetries (eight on a square board, four on a rectangle).
//
// Symmetries by number; a stone at column x, row y goes to (x', y'), each reduced to 5 bits:
//
//   0 identity            (x, y)              4 other diagonal   (W-1-y, W-1-x)
//   1 rows mirrored       (x, H-1-y)          5 half turn        (W-1-x, H-1-y)
//   2 columns mirrored    (W-1-x, y)          6 quarter turn     (y, W-1-x)
//   3 main diagonal       (y, x)              7 quarter turn back (W-1-y, x)
//
// On a board with H != W, symmetries 3, 4, 6 and 7 leave every stone where it is. H and W are
// read from the key itself.

#include "database/db_record.h"

namespace korvel {

inline constexpr int kSymmetryCount = 8;

// Rewrites the key's stones under `symmetry` (0 ... 7; any other number acts as 0) and sorts
// each stone group by x + 32 * y, so symmetry 0 only sorts. A key shorter than 3 bytes or of even
// length is left unchanged, and so is the value.
void transform_key(DbRecord& record, int symmetry);

// Replaces the key by the first of its images in key order; the lowest symmetry number wins a
// tie, which cannot show since equal keys make identical records. Idempotent.
void canonicalize(DbRecord& record);

}  // namespace korvel
