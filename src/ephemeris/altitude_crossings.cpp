#include "ephemeris/altitude_crossings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/units.h"

namespace {

// Spacing of the samples, days (one hour): the Sun's and the Moon's altitudes
// turn at most twice a day, so between two samples they rise or sink, except
// around an extreme, which the samples next to it reveal.
constexpr double kSampleStep = 1.0 / 24.0;
// A crossing is narrowed to this, days (about 0.1 s).
constexpr double kTimeTolerance = 1e-6;
// An extreme is narrowed to this, days (about 1 s).
constexpr double kExtremeTolerance = 1e-5;
// An extreme whose parabola through three samples stays this far from h0 is
// taken not to reach it, radians (0.1 degrees; over two hours the parabola
// misses the Sun's or the Moon's extreme by less than 0.01 degrees).
constexpr double kParabolaMargin = 0.1 * RadiansPerDegree;
constexpr int kMaxSteps = 60;

bool IsBelow(double height) { return height < 0.0; }

// A point of the curve: day number and height above h0, radians.
struct Point {
  double T, H;
};

// The vertex of the parabola through three points (a.T < b.T < c.T); false
// when they lie on a line.
bool Vertex(const Point& a, const Point& b, const Point& c, Point* vertex) {
  const double p = (b.T - a.T) * (b.H - c.H);
  const double q = (b.T - c.T) * (b.H - a.H);
  const double denominator = p - q;
  if (denominator == 0.0) return false;
  vertex->T = b.T - 0.5 * ((b.T - a.T) * p - (b.T - c.T) * q) / denominator;
  // The parabola's value there, in Newton's form.
  const double ab = (b.H - a.H) / (b.T - a.T);
  const double abc = ((c.H - b.H) / (c.T - b.T) - ab) / (c.T - a.T);
  vertex->H = a.H + (vertex->T - a.T) * (ab + abc * (vertex->T - b.T));
  return true;
}

}  // namespace

AltitudeCrossings::AltitudeCrossings(const AltitudeCurve& curve, double h0, double first, double last)
    : curve_(curve), h0_(h0), first_(first), last_(last), crossings_(Scan(first, last)) {}

void AltitudeCrossings::Cover(double first, double last) {
  if (first < first_) {
    std::vector<AltitudeCrossing> earlier = Scan(first, first_);
    crossings_.insert(crossings_.begin(), earlier.begin(), earlier.end());
    first_ = first;
  }
  if (last > last_) {
    const std::vector<AltitudeCrossing> later = Scan(last_, last);
    crossings_.insert(crossings_.end(), later.begin(), later.end());
    last_ = last;
  }
}

double AltitudeCrossings::Before(double t, bool rising) const {
  for (auto it = crossings_.rbegin(); it != crossings_.rend(); ++it) {
    if (it->Time <= t && it->Rising == rising) return it->Time;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

double AltitudeCrossings::After(double t, bool rising) const {
  for (const AltitudeCrossing& c : crossings_) {
    if (c.Time >= t && c.Rising == rising) return c.Time;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

bool AltitudeCrossings::AnyWithin(double a, double b) const {
  return std::any_of(crossings_.begin(), crossings_.end(),
                     [a, b](const AltitudeCrossing& c) { return c.Time >= a && c.Time <= b; });
}

namespace {

// The crossing between two points on either side of h0 (modified regula
// falsi, the Illinois variant): day number.
double RootBetween(const AltitudeCrossings& curve, Point a, Point b) {
  for (int step = 0; step < kMaxSteps && std::fabs(b.T - a.T) > kTimeTolerance; ++step) {
    const Point c{(a.T * b.H - b.T * a.H) / (b.H - a.H), 0.0};
    const Point next{c.T, curve.Height(c.T)};
    if (next.H == 0.0) return next.T;
    if (IsBelow(next.H) != IsBelow(b.H)) {
      a = b;
    } else {
      a.H /= 2.0;
    }
    b = next;
  }
  return b.T;
}

// The extreme of the curve next to the middle one of three samples, which
// is the lowest (sign +1) or the highest (sign -1) of them: successive
// parabolas, stopped once the extreme lies on the other side of h0 or
// plainly cannot reach it.
Point ExtremeNear(const AltitudeCrossings& curve, Point a, Point b, Point c, double sign) {
  // Searched as a minimum of sign times the height.
  a.H *= sign;
  b.H *= sign;
  c.H *= sign;
  for (int step = 0; step < kMaxSteps && c.T - a.T > kExtremeTolerance; ++step) {
    Point vertex{};
    if (!Vertex(a, b, c, &vertex) || vertex.H > kParabolaMargin) break;
    if (vertex.T <= a.T || vertex.T >= c.T || std::fabs(vertex.T - b.T) < 0.1 * kExtremeTolerance) {
      // Off the bracket or on its middle: halve the larger side instead.
      vertex.T = b.T - a.T > c.T - b.T ? (a.T + b.T) / 2.0 : (b.T + c.T) / 2.0;
    }
    const Point x{vertex.T, sign * curve.Height(vertex.T)};
    if (x.H < b.H) {
      if (x.T < b.T) {
        c = b;
      } else {
        a = b;
      }
      b = x;
    } else if (x.T < b.T) {
      a = x;
    } else {
      c = x;
    }
    if (b.H < 0.0) break;
  }
  return {b.T, sign * b.H};
}

}  // namespace

std::vector<AltitudeCrossing> AltitudeCrossings::Scan(double a, double b) const {
  std::vector<AltitudeCrossing> found;
  const int n = std::max(1, static_cast<int>(std::ceil((b - a) / kSampleStep)));
  const double step = (b - a) / n;
  // Samples from one step before a to one step after b, so that an extreme
  // next to either end is seen as one.
  std::vector<Point> p(static_cast<std::size_t>(n) + 3);
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i].T = a + (static_cast<double>(i) - 1.0) * step;
    p[i].H = Height(p[i].T);
  }
  const auto add = [&](Point from, Point to) {
    const double t = RootBetween(*this, from, to);
    if (t >= a && t < b) found.push_back({t, IsBelow(from.H)});
  };
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (IsBelow(p[i].H) != IsBelow(p[i + 1].H)) add(p[i], p[i + 1]);
  }
  // Extremes that the samples show on the near side of h0: the curve may
  // dip through h0 and back between them.
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const bool lowest = p[i].H < p[i - 1].H && p[i].H <= p[i + 1].H;
    const bool highest = p[i].H > p[i - 1].H && p[i].H >= p[i + 1].H;
    if ((lowest && !IsBelow(p[i].H)) || (highest && IsBelow(p[i].H))) {
      const Point extreme = ExtremeNear(*this, p[i - 1], p[i], p[i + 1], lowest ? 1.0 : -1.0);
      if (IsBelow(extreme.H) != IsBelow(p[i].H)) {
        add(p[i - 1], extreme);
        add(extreme, p[i + 1]);
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const AltitudeCrossing& x, const AltitudeCrossing& y) { return x.Time < y.Time; });
  return found;
}
