// Horizontal coordinates.
#pragma once

// ra: hours; de: degrees; lst: local sidereal time, hours; latitude: degrees
// north positive; azimuth: out, degrees from north through east [0, 360);
// altitude: out, degrees [-90, 90], without refraction.
void ComputeAltAz(float ra, float de, float lst, float latitude, float* azimuth, float* altitude);
