// Vectors and matrices with chosen index bounds, and Gauss-Jordan elimination.
//
// A vector with indices lo..hi and a matrix with indices [rlo..rhi][clo..chi]
// are addressed with those indices directly (in practice starting at 1); the
// lower bounds must not be negative.  The caller owns what it allocates and
// frees it with the matching operation and the same bounds.  Allocation
// returns nullptr on failure.
#pragma once

// Vector of int32 values with indices lo..hi.
int* AllocVector(int lo, int hi);
void FreeVector(int* v, int lo, int hi);

// Vector of float64 values with indices lo..hi.
double* AllocDoubleVector(int lo, int hi);
void FreeDoubleVector(double* v, int lo, int hi);

// Matrix of float64 values: an array of row pointers, each row its own block.
double** AllocMatrix(int rlo, int rhi, int clo, int chi);
void FreeMatrix(double** m, int rlo, int rhi, int clo, int chi);

// a: [1..n][1..n], replaced by its inverse; b: [1..n][1..m], replaced by the
// solutions x of a x = b, one column per right-hand side.  Gauss-Jordan
// elimination with full pivoting (among equal pivot candidates the last in
// row-major order wins).  A singular matrix ends the program with status -1
// after "GAUSSJ: Singular Matrix-1\n" (no usable pivot) or
// "GAUSSJ: Singular Matrix-2\n" (a zero pivot).
void GAUSSJ(double** a, int n, double** b, int m);
