// The 3-D scene commands of a subplot: lights (code 19: 6 slots a light,
// its direction then red, green, blue), material (code 18: five parameters,
// ambient and diffuse first), sensors (code 20: kind letter, part number,
// 6 or 3 values), and the camera commands, which read and change the
// subplot's camera through the camera operations.
#pragma once

#include "figures/plot_args.h"

namespace oxe {

struct InterpContext;
struct SubplotRecord;

// lightangle(az, el [, colours]), angles in radians.
int LightAngleCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                      const PlotWindow& window);
// material(p), 1 to 5 parameters.
int MaterialCommand(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window);
// sensor3(kind, values, id) or sensor3(kind1, values1, kind2, values2, id).
int Sensor3Command(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window);
// One part: the kind at `kindDepth` and its values just above it.
int AppendSensorPart(InterpContext* ctx, int kindDepth, double id, int part,
                     SubplotRecord* subplot, const PlotWindow& window);

// campos ('p'), camtarget ('t'), camup ('u'): v = cam(), cam([x y z]),
// cam('auto'), cam('manual').
int CameraVectorCommand(InterpContext* ctx, char letter, int nargin, int nargout,
                        SubplotRecord* subplot);
int CamDollyCommand(InterpContext* ctx, SubplotRecord* subplot);
int CamPanCommand(InterpContext* ctx, SubplotRecord* subplot);
int CamOrbitCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot);
int CamRollCommand(InterpContext* ctx, SubplotRecord* subplot);
int CamZoomCommand(InterpContext* ctx, SubplotRecord* subplot);
// camva(degrees), a = camva().
int CamViewAngleCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot);
// camproj('o' | 'orthographic' | 'p' | 'perspective'), k = camproj().
int CamProjCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot);

}  // namespace oxe
