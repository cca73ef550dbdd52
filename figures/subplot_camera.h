// The camera of a 3-D subplot and the bytes that route y data to the
// alternate axis. Position, target and up vector are in scaled data units; in
// orthographic projection the position is the direction from the target
// towards the viewer. Angles are radians, the view angle degrees. Every
// change of the camera ends by laying the 3-D view out again. Null outputs
// are skipped.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

void GetAxisLimits(const SubplotRecord* s, double* xMin, double* xMax, double* yMin,
                   double* yMax, double* zMin, double* zMax);
// Plot data and their limits go to the alternate y axis.
void SetDataToAltY(SubplotRecord* s, bool on);
// The following transforms use the alternate y offset and factor.
void SelectAltYScale(SubplotRecord* s, bool on);
void SetAltYAxisShown(SubplotRecord* s, bool on);
void MarkSubplot3D(SubplotRecord* s, bool on);
bool IsSubplot3D(const SubplotRecord* s);

void GetCameraAutoFlags(const SubplotRecord* s, bool* autoTarget, bool* autoViewPoint,
                        bool* autoUpVector, bool* perspective);
void SetSubplotAutoTarget(SubplotRecord* s, bool on);
void SetSubplotAutoViewPoint(SubplotRecord* s, bool on);
void SetSubplotAutoUpVector(SubplotRecord* s, bool on);
void SetSubplotPerspective(SubplotRecord* s, bool on);
bool IsPerspective(const SubplotRecord* s);
void SetCameraPosition(SubplotRecord* s, double x, double y, double z);
void SetCameraTarget(SubplotRecord* s, double x, double y, double z);
void SetCameraUpVector(SubplotRecord* s, double x, double y, double z);

// Dolly by v: the target too unless keepTarget; the position only in
// perspective, where it is a point.
void MoveCamera(SubplotRecord* s, const double v[3], bool keepTarget);
// Dolly by a mouse drag of a, b, c pixels along the view's right, up and
// viewing directions: the data distance those pixels show at the target.
void DollyCameraByDrag(SubplotRecord* s, double a, double b, double c, bool keepTarget);
// Turns the camera about its position.
void PanCamera(SubplotRecord* s, double horizontal, double vertical);
// Turns the camera about its target.
void OrbitCamera(SubplotRecord* s, double horizontal, double vertical);
// Turns the up vector about the line of sight.
void RollCamera(SubplotRecord* s, double angle);
void SetOrthographic(SubplotRecord* s, bool on);
// Infinite for a 2-D or orthographic subplot.
double GetCameraDistance(const SubplotRecord* s);
// Degrees; 0 for a 2-D or orthographic subplot.
double GetCameraViewAngle(const SubplotRecord* s);
// At or below the square root of the double epsilon the projection becomes
// orthographic; otherwise perspective with the view angle given.
void SetCameraViewAngle(SubplotRecord* s, double degrees);
void ZoomCamera(SubplotRecord* s, double factor);

// The rotation by `angle` about `axis` (right-hand rule) as a 3 × 3 matrix,
// row by row; an axis too short to have a direction turns about z.
void RotationAboutAxis(const double axis[3], double angle, double out[9]);
// out may be the input vector.
void MultiplyMatrixVector(const double matrix[9], const double v[3], double out[3]);

}  // namespace oxe
