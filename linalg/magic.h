// Magic squares of every order, written row by row into a caller's n-by-n
// block of doubles. Orders from 3 on are magic: each row, each column and
// both diagonals sum to n(n^2 + 1)/2, and the values are 1 .. n^2. Order 2
// gives [1 3; 4 2], which no square of that order can improve on; order 0
// writes nothing.
#pragma once

namespace oxe {

// The square of order n into M (n*n doubles, row by row).
void MagicSquare(double* M, int n);

// The Siamese square of odd order m into the block whose top-left element is
// M, rows `stride` elements apart.
void OddMagicSquare(double* M, int m, int stride);

}  // namespace oxe
