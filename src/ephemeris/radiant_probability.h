// Weights of candidate radiants and velocities for one meteor.
#pragma once

// raFirst, deFirst, raLast, deLast: first and last point of the meteor's
//   mean path, hours and degrees;
// heightOffset: km added to the height model;
// angularVelocity: the meteor's, degrees per second;
// latitude: the site's, degrees; siderealTime: local, of the meteor, hours;
// radiantCount, velocityCount: numbers of candidates;
// radiantRa, radiantDe: candidate radiants, degrees; velocities: candidate
//   velocities, km/s, each at least sqrt(125);
// normalize: non-zero divides the grid by the sum of its weights;
// grid: out, radiantCount x velocityCount weights, row by row (radiant i,
//   velocity j at i velocityCount + j);
// bestRa, bestDe, bestVelocity: out, the pair of the highest weight (the
//   first candidates when no weight is above 0).
// A count below 1 returns at once, writing nothing; a path whose end points
// coincide leaves an all-zero grid.
void ComputeRadiantProbability(float raFirst, float deFirst, float raLast, float deLast, float heightOffset,
                               float angularVelocity, float latitude, float siderealTime, int radiantCount,
                               int velocityCount, const float* radiantRa, const float* radiantDe,
                               const float* velocities, int normalize, double* grid, double* bestRa,
                               double* bestDe, double* bestVelocity);
