/*
 * Provides vectors and matrices addressed by their own index bounds, and solves linear systems by
 * Gauss-Jordan elimination in place. Each step picks the largest unused entry as pivot, moves it
 * onto the diagonal by a row swap, and scales its row. It then clears the pivot's column in both a
 * and the right-hand sides. The row swaps are recorded and undone on the inverse's columns at the
 * end. Working vectors come from this file's allocators, and a failed allocation or a singular
 * matrix ends the program.
 */
#include "calibration/geometry/least_squares.h"

#include <cmath>
#include <new>
#include <utility>

#include "tool/console/messages.h"

// Blocks are allocated from index 0 so that indices lo..hi address them
// directly; the few unused leading elements cost nothing worth saving.

int* AllocVector(int lo, int hi) {
  if (lo < 0 || hi < lo) return nullptr;
  return new (std::nothrow) int[static_cast<unsigned>(hi) + 1U];
}

void FreeVector(int* v, int /*lo*/, int /*hi*/) { delete[] v; }

double* AllocDoubleVector(int lo, int hi) {
  if (lo < 0 || hi < lo) return nullptr;
  return new (std::nothrow) double[static_cast<unsigned>(hi) + 1U];
}

void FreeDoubleVector(double* v, int /*lo*/, int /*hi*/) { delete[] v; }

double** AllocMatrix(int rlo, int rhi, int clo, int chi) {
  if (rlo < 0 || rhi < rlo || clo < 0 || chi < clo) return nullptr;
  auto** m = new (std::nothrow) double*[static_cast<unsigned>(rhi) + 1U]();
  if (m == nullptr) return nullptr;
  for (int r = rlo; r <= rhi; ++r) {
    m[r] = new (std::nothrow) double[static_cast<unsigned>(chi) + 1U];
    if (m[r] == nullptr) {
      // Frees only the rows already made, rlo..r-1; when the first row fails the row loop there
      // runs zero times and only the pointer array goes.
      FreeMatrix(m, rlo, r - 1, clo, chi);
      return nullptr;
    }
  }
  return m;
}

void FreeMatrix(double** m, int rlo, int rhi, int /*clo*/, int /*chi*/) {
  if (m == nullptr) return;
  for (int r = rhi; r >= rlo; --r) delete[] m[r];
  delete[] m;
}

namespace {

[[noreturn]] void SingularMatrix(const char* text) {
  FormatMessage("%s", text);
  PrintMessage();
  EndProgram(-1);
}

}  // namespace

void GAUSSJ(double** a, int n, double** b, int m) {
  int* indxc = AllocVector(1, n);
  int* indxr = AllocVector(1, n);
  int* ipiv = AllocVector(1, n);
  if (indxc == nullptr || indxr == nullptr || ipiv == nullptr) {
    FormatMessage("\nERROR: Could not allocate memory in GAUSSJ.\n");
    PrintMessage();
    EndProgram(-1);
  }
  // ipiv[k] counts how often column k has served as pivot: 0 is still free, 1 is used, and more
  // than 1 cannot arise from a sound matrix.
  for (int j = 1; j <= n; ++j) ipiv[j] = 0;

  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    int irow = 0;
    int icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // >= lets later ties win, and with big starting at 0 an all-zero remainder still yields
          // a pivot, which the zero test below then rejects.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          SingularMatrix("GAUSSJ: Singular Matrix-1\n");
        }
      }
    }
    // Only NaN entries fail every comparison above: no pivot at all.
    if (icol == 0) SingularMatrix("GAUSSJ: Singular Matrix-1\n");

    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    // The pivot now sits at (icol, icol); the recorded swap lets the inverse's columns be swapped
    // back once elimination ends.
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0.0) SingularMatrix("GAUSSJ: Singular Matrix-2\n");

    const double pivinv = 1.0 / a[icol][icol];
    // Setting the pivot to 1 before scaling leaves pivinv in its place, the inverse's entry, so a
    // needs no separate identity matrix.
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      // Likewise, zeroing before the subtraction leaves -dum * pivinv there, the inverse's entry
      // for that row.
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }

  // Undone in reverse order, so each column swap cancels the row swap made at that step.
  for (int l = n; l >= 1; --l) {
    if (indxr[l] != indxc[l]) {
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
  }

  FreeVector(ipiv, 1, n);
  FreeVector(indxr, 1, n);
  FreeVector(indxc, 1, n);
}
