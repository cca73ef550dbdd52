/*
 * Holds the records through which the interpreter finds the framework's functions: a long library
 * that continues the main extension table from record 248, and a short separate table for figures.
 * Each record pairs a function word with a name and its counts, and an empty record closes each
 * table. The accessors hand out pointers to these constant arrays, while PutFrameworkCoreRecords
 * works on a table the caller owns and replaces five function words in front of the library.
 * Positions matter as much as names here, because those five records are reached by index and the
 * library is numbered to follow them.
 */
#include "framework/framework_tables.h"

#include "engine/errors/messages.h"
#include "engine/extensions/not_built.h"
#include "figures/move_zero.h"
#include "framework/vz/app_loading_hooks.h"
#include "framework/figure/control_plot_workers.h"
#include "framework/instances/dialogs.h"
#include "framework/data/embedded_file_records.h"
#include "framework/figure/figure_builtins.h"
#include "framework/framework_hooks.h"
#include "framework/variables/generic_variable_hook.h"
#include "framework/instances/instance_builtins.h"
#include "framework/figure/plot_frame.h"
#include "framework/variables/standard_variable_builtins.h"
#include "framework/figure/subplot_builtins.h"
#include "framework/figure/text_control_workers.h"
#include "figures/text_control_commands.h"
#include "numerics/control/control.h"

namespace oxe {
namespace {

// A message hook's function word carries its table.
ExtFn MessageTableWord() {
  // The two casts turn a pointer to constant data into a function pointer, so this word must never
  // be called, nor the table written through it. As this is an ordinary function and not a
  // constant expression, kLibrary may be filled only when the program starts; a static initialiser
  // in another source file cannot count on finding the records ready.
  return reinterpret_cast<ExtFn>(const_cast<ErrMsgRecord*>(FrameworkMessageTable()));
}

// The graphics and instance library; the second records of the 3-D commands
// (335 to 354) can never be found by name but keep their places.
const ExtFunctionRecord kLibrary[] = {
    /* 248 */ {nullptr, 0, 0, "!Vizimath", 0, 0, 0, 0},
    /* 249 */ {MessageTableWord(), 0, 0, "+errmsgtable", 0, 0, 0, 0},
    /* 250 */ {&MovezeroBuiltin, 0, 0, "movezero", 3, 3, 1, 2},
    /* 251 */ {&PlotCommandBuiltin<PlotCommand::Scale>, 0, 0, "scale", 0, 3, 0, 2},
    /* 252 */ {&PlotCommandBuiltin<PlotCommand::Altscale>, 0, 0, "altscale", 1, 1, 0, 0},
    /* 253 */ {&PlotCommandBuiltin<PlotCommand::Label>, 0, 0, "label", 1, 3, 0, 0},
    /* 254 */ {&PlotCommandBuiltin<PlotCommand::Title>, 0, 0, "title", 1, 1, 0, 0},
    /* 255 */ {&PlotCommandBuiltin<PlotCommand::Ticks>, 0, 0, "ticks", 2, 4, 0, 0},
    /* 256 */ {&PlotCommandBuiltin<PlotCommand::Tickformat>, 0, 0, "tickformat", 2, 2, 0, 0},
    /* 257 */ {&PlotCommandBuiltin<PlotCommand::Plotoption>, 0, 0, "plotoption", 0, kAnyCount, 0, 0},
    /* 258 */ {&PlotCommandBuiltin<PlotCommand::Scalefactor>, 0, 0, "scalefactor", 0, 1, 0, 1},
    /* 259 */ {&PlotCommandBuiltin<PlotCommand::Legend>, 0, 0, "legend", 1, 2, 0, 0},
    /* 260 */ {&PlotCommandBuiltin<PlotCommand::Figurestyle>, 0, 0, "figurestyle", 1, kAnyCountNamed, 0, 1},
    /* 261 */ {&PlotCommandBuiltin<PlotCommand::Plot>, 0, 0, "plot", 1, kAnyCountNamed, 0, 0},
    /* 262 */ {&plotset, 0, 0, "plotset", 0, kAnyCountNamed, 1, 1},
    /* 263 */ {&PlotCommandBuiltin<PlotCommand::Area>, 0, 0, "area", 1, kAnyCountNamed, 0, 0},
    /* 264 */ {&PlotCommandBuiltin<PlotCommand::Fplot>, 0, 0, "fplot", 1, kAnyCountNamed, 0, 0},
    /* 265 */ {&PlotCommandBuiltin<PlotCommand::Polar>, 0, 0, "polar", 2, kAnyCountNamed, 0, 0},
    /* 266 */ {&PlotCommandBuiltin<PlotCommand::Line>, 0, 0, "line", 2, kAnyCountNamed, 0, 0},
    /* 267 */ {&PlotCommandBuiltin<PlotCommand::Circle>, 0, 0, "circle", 3, kAnyCountNamed, 0, 0},
    /* 268 */ {&PlotCommandBuiltin<PlotCommand::Activeregion>, 0, 0, "activeregion", 2, kAnyCountNamed, 0, 0},
    /* 269 */ {&PlotCommandBuiltin<PlotCommand::Image>, 0, 0, "image", 1, kAnyCountNamed, 0, 0},
    /* 270 */ {&PlotCommandBuiltin<PlotCommand::Pcolor>, 0, 0, "pcolor", 1, kAnyCountNamed, 0, 0},
    /* 271 */ {&PlotCommandBuiltin<PlotCommand::Colormap>, 0, 0, "colormap", 0, 1, 0, 1},
    /* 272 */ {&PlotCommandBuiltin<PlotCommand::Contour>, 0, 0, "contour", 1, 4, 0, 0},
    /* 273 */ {&PlotCommandBuiltin<PlotCommand::Bar>, 0, 0, "bar", 1, kAnyCountNamed, 0, 0},
    /* 274 */ {&PlotCommandBuiltin<PlotCommand::Barh>, 0, 0, "barh", 1, kAnyCountNamed, 0, 0},
    /* 275 */ {&PlotCommandBuiltin<PlotCommand::Quiver>, 0, 0, "quiver", 2, kAnyCountNamed, 0, 0},
    /* 276 */ {&PlotCommandBuiltin<PlotCommand::Text>, 0, 0, "text", 1, kAnyCountNamed, 0, 0},
    /* 277 */ {&FontsetBuiltin, 0, 0, "fontset", 0, kAnyCountNamed, 1, 1},
    /* 278 */ {&PlotCommandBuiltin<PlotCommand::Math>, 0, 0, "math", 3, kAnyCountNamed, 0, 0},
    /* 279 */ {&PlotCommandBuiltin<PlotCommand::Plot3>, 0, 0, "plot3", 3, kAnyCountNamed, 0, 0},
    /* 280 */ {&PlotCommandBuiltin<PlotCommand::Line3>, 0, 0, "line3", 2, kAnyCountNamed, 0, 0},
    /* 281 */ {&PlotCommandBuiltin<PlotCommand::Plotpoly>, 0, 0, "plotpoly", 4, kAnyCountNamed, 0, 0},
    /* 282 */ {&PlotCommandBuiltin<PlotCommand::Mesh>, 0, 0, "mesh", 1, kAnyCountNamed, 0, 0},
    /* 283 */ {&PlotCommandBuiltin<PlotCommand::Surf>, 0, 0, "surf", 1, kAnyCountNamed, 0, 0},
    /* 284 */ {&PlotCommandBuiltin<PlotCommand::Contour3>, 0, 0, "contour3", 1, 4, 0, 0},
    /* 285 */ {&PlotCommandBuiltin<PlotCommand::Sensor3>, 0, 0, "sensor3", 3, kAnyCountNamed, 0, 0},
    /* 286 */ {&PlotCommandBuiltin<PlotCommand::Lightangle>, 0, 0, "lightangle", 2, 3, 0, 0},
    /* 287 */ {&PlotCommandBuiltin<PlotCommand::Material>, 0, 0, "material", 1, 1, 0, 0},
    /* 288 */ {&PlotCommandBuiltin<PlotCommand::Camdolly>, 0, 0, "camdolly", 1, 1, 0, 0},
    /* 289 */ {&PlotCommandBuiltin<PlotCommand::Camorbit>, 0, 0, "camorbit", 1, 2, 0, 0},
    /* 290 */ {&PlotCommandBuiltin<PlotCommand::Campan>, 0, 0, "campan", 2, 2, 0, 0},
    /* 291 */ {&PlotCommandBuiltin<PlotCommand::Campos>, 0, 0, "campos", 0, 1, 0, 1},
    /* 292 */ {&PlotCommandBuiltin<PlotCommand::Camproj>, 0, 0, "camproj", 0, 1, 0, 1},
    /* 293 */ {&PlotCommandBuiltin<PlotCommand::Camroll>, 0, 0, "camroll", 1, 1, 0, 0},
    /* 294 */ {&PlotCommandBuiltin<PlotCommand::Camtarget>, 0, 0, "camtarget", 0, 1, 0, 1},
    /* 295 */ {&PlotCommandBuiltin<PlotCommand::Camup>, 0, 0, "camup", 0, 1, 0, 1},
    /* 296 */ {&PlotCommandBuiltin<PlotCommand::Camva>, 0, 0, "camva", 0, 1, 0, 1},
    /* 297 */ {&PlotCommandBuiltin<PlotCommand::Camzoom>, 0, 0, "camzoom", 1, 1, 0, 0},
    /* 298 */ {&PlotCommandBuiltin<PlotCommand::Daspect>, 0, 0, "daspect", 0, 1, 0, 1},
    /* 299 */ {&ResponseCommandBuiltin<0>, 0, 0, "bodemag", 2, kAnyCountNamed, 0, 2},
    /* 300 */ {&ResponseCommandBuiltin<1>, 0, 0, "bodephase", 2, kAnyCountNamed, 0, 2},
    /* 301 */ {&ResponseCommandBuiltin<5>, 0, 0, "dbodemag", 3, kAnyCountNamed, 0, 2},
    /* 302 */ {&ResponseCommandBuiltin<6>, 0, 0, "dbodephase", 3, kAnyCountNamed, 0, 2},
    /* 303 */ {&ResponseCommandBuiltin<12>, 0, 0, "dimpulse", 3, kAnyCountNamed, 0, 2},
    /* 304 */ {&PlotCommandBuiltin<PlotCommand::Dinitial>, 0, 0, "dinitial", 4, kAnyCountNamed, 0, 2},
    /* 305 */ {&PlotCommandBuiltin<PlotCommand::Dlsim>, 0, 0, "dlsim", 4, kAnyCountNamed, 0, 2},
    /* 306 */ {&ResponseCommandBuiltin<8>, 0, 0, "dnichols", 2, kAnyCountNamed, 0, 3},
    /* 307 */ {&ResponseCommandBuiltin<7>, 0, 0, "dnyquist", 2, kAnyCountNamed, 0, 3},
    /* 308 */ {&ResponseCommandBuiltin<9>, 0, 0, "dsigma", 5, kAnyCountNamed, 0, 2},
    /* 309 */ {&ResponseCommandBuiltin<13>, 0, 0, "dstep", 3, kAnyCountNamed, 0, 2},
    /* 310 */ {&PlotCommandBuiltin<PlotCommand::Erlocus>, 0, 0, "erlocus", 2, 4, 0, 0},
    /* 311 */ {&PlotCommandBuiltin<PlotCommand::Hgrid>, 0, 0, "hgrid", 0, kAnyCountNamed, 0, 0},
    /* 312 */ {&PlotCommandBuiltin<PlotCommand::Hstep>, 0, 0, "hstep", 5, kAnyCountNamed, 0, 0},
    /* 313 */ {&ResponseCommandBuiltin<10>, 0, 0, "impulse", 2, kAnyCountNamed, 0, 2},
    /* 314 */ {&PlotCommandBuiltin<PlotCommand::Initial>, 0, 0, "initial", 3, kAnyCountNamed, 0, 2},
    /* 315 */ {&PlotCommandBuiltin<PlotCommand::Lsim>, 0, 0, "lsim", 4, kAnyCountNamed, 0, 2},
    /* 316 */ {&PlotCommandBuiltin<PlotCommand::Ngrid>, 0, 0, "ngrid", 0, kAnyCountNamed, 0, 0},
    /* 317 */ {&ResponseCommandBuiltin<3>, 0, 0, "nichols", 2, kAnyCountNamed, 0, 3},
    /* 318 */ {&ResponseCommandBuiltin<2>, 0, 0, "nyquist", 2, kAnyCountNamed, 0, 3},
    /* 319 */ {&PlotCommandBuiltin<PlotCommand::Plotroots>, 0, 0, "plotroots", 1, kAnyCountNamed, 0, 0},
    /* 320 */ {&ResponsesetBuiltin, 0, 0, "responseset", 0, kAnyCountNamed, 1, 1},
    /* 321 */ {&ResponseCommandBuiltin<14>, 0, 0, "rlocus", 2, kAnyCountNamed, 0, 1},
    /* 322 */ {&PlotCommandBuiltin<PlotCommand::Sgrid>, 0, 0, "sgrid", 0, kAnyCountNamed, 0, 0},
    /* 323 */ {&ResponseCommandBuiltin<4>, 0, 0, "sigma", 4, kAnyCountNamed, 0, 2},
    /* 324 */ {&ResponseCommandBuiltin<11>, 0, 0, "step", 2, kAnyCountNamed, 0, 2},
    /* 325 */ {&PlotCommandBuiltin<PlotCommand::Zgrid>, 0, 0, "zgrid", 0, kAnyCountNamed, 0, 0},
    /* 326 */ {&PlotCommandBuiltin<PlotCommand::Defaultstyle>, 0, 0, "defaultstyle", 1, kAnyCountNamed, 0, 1},
    /* 327 */ {&SubplotBuiltin, 0, 0, "subplot", 1, 3, 0, 0},
    /* 328 */ {&SliderBuiltin, 0, 0, "slider", 3, kAnyCountNamed, 0, 0},
    /* 329 */ {&ButtonBuiltin, 0, 0, "button", 2, kAnyCountNamed, 0, 0},
    /* 330 */ {&PushButtonBuiltin, 0, 0, "pushbutton", 1, kAnyCountNamed, 0, 0},
    /* 331 */ {&PopupMenuBuiltin, 0, 0, "popupmenu", 3, kAnyCountNamed, 0, 0},
    /* 332 */ {&TextFieldBuiltin, 0, 0, "textfield", 3, kAnyCountNamed, 0, 0},
    /* 333 */ {&PlotCommandBuiltin<PlotCommand::Settabs>, 0, 0, "settabs", 1, 1, 0, 0},
    /* 334 */ {&PlotCommandBuiltin<PlotCommand::Vertcontrols>, 0, 0, "vertcontrols", 1, 1, 0, 0},
    /* 335 */ {&PlotCommandBuiltin<PlotCommand::Plot3>, 0, 0, "plot3", 3, kAnyCountNamed, 0, 0},
    /* 336 */ {&PlotCommandBuiltin<PlotCommand::Line3>, 0, 0, "line3", 2, kAnyCountNamed, 0, 0},
    /* 337 */ {&PlotCommandBuiltin<PlotCommand::Plotpoly>, 0, 0, "plotpoly", 4, kAnyCountNamed, 0, 0},
    /* 338 */ {&PlotCommandBuiltin<PlotCommand::Mesh>, 0, 0, "mesh", 1, kAnyCountNamed, 0, 0},
    /* 339 */ {&PlotCommandBuiltin<PlotCommand::Surf>, 0, 0, "surf", 1, kAnyCountNamed, 0, 0},
    /* 340 */ {&PlotCommandBuiltin<PlotCommand::Contour3>, 0, 0, "contour3", 1, 4, 0, 0},
    /* 341 */ {&PlotCommandBuiltin<PlotCommand::Sensor3>, 0, 0, "sensor3", 3, kAnyCountNamed, 0, 0},
    /* 342 */ {&PlotCommandBuiltin<PlotCommand::Lightangle>, 0, 0, "lightangle", 2, 3, 0, 0},
    /* 343 */ {&PlotCommandBuiltin<PlotCommand::Material>, 0, 0, "material", 1, 1, 0, 0},
    /* 344 */ {&PlotCommandBuiltin<PlotCommand::Camdolly>, 0, 0, "camdolly", 1, 1, 0, 0},
    /* 345 */ {&PlotCommandBuiltin<PlotCommand::Camorbit>, 0, 0, "camorbit", 1, 2, 0, 0},
    /* 346 */ {&PlotCommandBuiltin<PlotCommand::Campan>, 0, 0, "campan", 2, 2, 0, 0},
    /* 347 */ {&PlotCommandBuiltin<PlotCommand::Campos>, 0, 0, "campos", 0, 1, 0, 1},
    /* 348 */ {&PlotCommandBuiltin<PlotCommand::Camproj>, 0, 0, "camproj", 0, 1, 0, 1},
    /* 349 */ {&PlotCommandBuiltin<PlotCommand::Camroll>, 0, 0, "camroll", 1, 1, 0, 0},
    /* 350 */ {&PlotCommandBuiltin<PlotCommand::Camtarget>, 0, 0, "camtarget", 0, 1, 0, 1},
    /* 351 */ {&PlotCommandBuiltin<PlotCommand::Camup>, 0, 0, "camup", 0, 1, 0, 1},
    /* 352 */ {&PlotCommandBuiltin<PlotCommand::Camva>, 0, 0, "camva", 0, 1, 0, 1},
    /* 353 */ {&PlotCommandBuiltin<PlotCommand::Camzoom>, 0, 0, "camzoom", 1, 1, 0, 0},
    /* 354 */ {&PlotCommandBuiltin<PlotCommand::Daspect>, 0, 0, "daspect", 0, 1, 0, 1},
    /* 355 */ {&C2dmBuiltin, 0, 0, "c2dm", 3, 6, 1, 4},
    /* 356 */ {&D2cmBuiltin, 0, 0, "d2cm", 3, 6, 1, 4},
    /* 357 */ {&Ss2tfBuiltin, 0, 0, "ss2tf", 4, 5, 1, 2},
    /* 358 */ {&Tf2ssBuiltin, 0, 0, "tf2ss", 2, 2, 1, 4},
    /* 359 */ {&Zp2ssBuiltin, 0, 0, "zp2ss", 3, 3, 1, 4},
    /* 360 */ {&MarginBuiltin, 0, 0, "margin", 2, 3, 1, 4},
    /* 361 */ {&DmarginBuiltin, 0, 0, "dmargin", 2, 4, 1, 4},
    /* 362 */ {nullptr, 0, 0, "!Vizimath", 0, 0, 0, 0},
    /* 363 */ {&SubplotsBuiltin, 0, 0, "subplots", 0, 1, 0, 1},
    /* 364 */ {&SubplotpropsBuiltin, 0, 0, "subplotprops", 0, 2, 0, 2},
    /* 365 */ {&SubplotsyncBuiltin, 0, 0, "subplotsync", 0, 1, 0, 1},
    /* 366 */ {&SubplotposBuiltin, 0, 0, "subplotpos", 0, 1, 0, 1},
    /* 367 */ {&SubplotsizeBuiltin, 0, 0, "subplotsize", 0, 2, 0, 2},
    /* 368 */ {&SubplotspringBuiltin, 0, 0, "subplotspring", 0, 1, 0, 1},
    /* 369 */ {&SubplotparamBuiltin, 0, 0, "subplotparam", 0, 1, 0, 1},
    /* 370 */ {&ScalesyncBuiltin, 0, 0, "scalesync", 1, 2, 0, 0},
    /* 371 */ {&ScaleoverviewBuiltin, 0, 0, "scaleoverview", 1, 2, 0, 0},
    /* 372 */ {&VztitleBuiltin, 0, 0, "vztitle", 0, 1, 0, 1},
    /* 373 */ {&VzversionBuiltin, 0, 0, "vzversion", 0, 1, 0, 1},
    /* 374 */ {&VzhelpBuiltin, 0, 0, "vzhelp", 0, 1, 0, 1},
    /* 375 */ {&VzwindowsizeBuiltin, 0, 0, "vzwindowsize", 0, 1, 0, 1},
    /* 376 */ {&VzfilepathBuiltin, 0, 0, "vzfilepath", 0, 0, 1, 1},
    /* 377 */ {&CancelBuiltin, 0, 0, "cancel", 0, 1, 0, 0},
    /* 378 */ {&ClfBuiltin, 0, 0, "clf", 0, 0, 0, 0},
    /* 379 */ {&RedrawBuiltin, 0, 0, "redraw", 0, 0, 0, 0},
    /* 380 */ {&IdlestateBuiltin, 0, 0, "idlestate", 0, 1, 0, 1},
    /* 381 */ {&VzcurrentlanguageBuiltin, 0, 0, "vzcurrentlanguage", 0, 1, 0, 2},
    /* 382 */ {&VzcallBuiltin, 0, 0, "vzcall", 2, 3, 0, 1},
    /* 383 */ {&VzcurrentinstanceBuiltin, 0, 0, "vzcurrentinstance", 0, 0, 1, 1},
    /* 384 */ {&VzinstancesBuiltin, 0, 0, "vzinstances", 0, 0, 1, 1},
    /* 385 */ {&VzinstancetitleBuiltin, 0, 0, "vzinstancetitle", 1, 1, 1, 1},
    /* 386 */ {&VzguicmdBuiltin, 0, 0, "vzguicmd", 1, 3, 0, 2},
    /* 387 */ {&VzselectBuiltin, 0, 0, "vzselect", 0, 1, 0, 1},
    /* 388 */ {&FirstrunBuiltin, 0, 0, "firstrun", 0, 0, 1, 1},
    /* 389 */ {&EventVariableBuiltin<26>, 0, 0, "_v", 0, 0, 1, 1},
    /* 390 */ {&EventVariableBuiltin<29>, 0, 0, "_id", 0, 0, 1, 1},
    /* 391 */ {&EventVariableBuiltin<30>, 0, 0, "_nb", 0, 0, 1, 1},
    /* 392 */ {&EventVariableBuiltin<31>, 0, 0, "_ix", 0, 0, 1, 1},
    /* 393 */ {&EventVariableBuiltin<27>, 0, 0, "_m", 0, 0, 1, 1},
    /* 394 */ {&EventVariableBuiltin<2>, 0, 0, "_z", 0, 0, 1, 1},
    /* 395 */ {&EventVariableBuiltin<5>, 0, 0, "_x", 0, 0, 1, 1},
    /* 396 */ {&EventVariableBuiltin<8>, 0, 0, "_y", 0, 0, 1, 1},
    /* 397 */ {&EventVariableBuiltin<11>, 0, 0, "_theta", 0, 0, 1, 1},
    /* 398 */ {&EventVariableBuiltin<14>, 0, 0, "_rho", 0, 0, 1, 1},
    /* 399 */ {&EventVariableBuiltin<3>, 0, 0, "_z0", 0, 0, 1, 1},
    /* 400 */ {&EventVariableBuiltin<6>, 0, 0, "_x0", 0, 0, 1, 1},
    /* 401 */ {&EventVariableBuiltin<9>, 0, 0, "_y0", 0, 0, 1, 1},
    /* 402 */ {&EventVariableBuiltin<12>, 0, 0, "_theta0", 0, 0, 1, 1},
    /* 403 */ {&EventVariableBuiltin<15>, 0, 0, "_rho0", 0, 0, 1, 1},
    /* 404 */ {&EventVariableBuiltin<17>, 0, 0, "_p0", 0, 0, 1, 1},
    /* 405 */ {&EventVariableBuiltin<4>, 0, 0, "_z1", 0, 0, 1, 1},
    /* 406 */ {&EventVariableBuiltin<7>, 0, 0, "_x1", 0, 0, 1, 1},
    /* 407 */ {&EventVariableBuiltin<10>, 0, 0, "_y1", 0, 0, 1, 1},
    /* 408 */ {&EventVariableBuiltin<13>, 0, 0, "_theta1", 0, 0, 1, 1},
    /* 409 */ {&EventVariableBuiltin<16>, 0, 0, "_rho1", 0, 0, 1, 1},
    /* 410 */ {&EventVariableBuiltin<18>, 0, 0, "_p1", 0, 0, 1, 1},
    /* 411 */ {&EventVariableBuiltin<19>, 0, 0, "_kx", 0, 0, 1, 1},
    /* 412 */ {&EventVariableBuiltin<20>, 0, 0, "_ky", 0, 0, 1, 1},
    /* 413 */ {&EventVariableBuiltin<21>, 0, 0, "_kz", 0, 0, 1, 1},
    /* 414 */ {&EventVariableBuiltin<22>, 0, 0, "_dx", 0, 0, 1, 1},
    /* 415 */ {&EventVariableBuiltin<23>, 0, 0, "_dy", 0, 0, 1, 1},
    /* 416 */ {&EventVariableBuiltin<24>, 0, 0, "_dz", 0, 0, 1, 1},
    /* 417 */ {&EventVariableBuiltin<25>, 0, 0, "_q", 0, 0, 1, 1},
    /* 418 */ {&EventVariableBuiltin<32>, 0, 0, "_param", 0, 0, 1, 1},
    /* 419 */ {&EventNameBuiltin, 0, 0, "_event", 0, 0, 1, 1},
    /* 420 */ {&KeyBuiltin, 0, 0, "_key", 0, 0, 1, 1},
    /* 421 */ {&DescriptorBuiltin, 0, 0, "_fd", 0, 0, 1, 1},
    /* 422 */ {&FigureWidthBuiltin, 0, 0, "_width", 0, 0, 1, 1},
    /* 423 */ {&FigureHeightBuiltin, 0, 0, "_height", 0, 0, 1, 1},
    /* 424 */ {&ExchangeDataBuiltin, 0, 0, "_xdata", 0, 0, 1, 1},
    /* 425 */ {&ExchangeDataTypeBuiltin, 0, 0, "_xdatatype", 0, 0, 1, 1},
    /* 426 */ {&CursorBuiltin, 0, 0, "_cursor", 1, 1, 0, 0},
    /* 427 */ {&MessageBuiltin, 0, 0, "_msg", 1, 1, 0, 0},
    /* 428 */ {&IdleTimeBuiltin, 0, 0, "_idletime", 1, 1, 0, 0},
    /* 429 */ {&IdlePropBuiltin, 0, 0, "_idleprop", 1, 1, 0, 0},
    /* 430 */ {&AutoBuiltin, 0, 0, "_auto", 0, 0, 1, 1},
    /* 431 */ {AsExtFn(&GenericVariableHook), 0, 0, "+genericFun0", 1, 1, 1, 1},
    /* 432 */ {&FrameworkEfopenBuiltin, 0, 0, "efopen", 1, 2, 1, 1},
    /* 433 */ {AsExtFn(&FrameworkEmbeddedWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    /* 434 */ {AsExtFn(&FrameworkEmbeddedReadHook), 0, 0, "+read", 0, 0, 0, 0},
    /* 435 */ {AsExtFn(&FrameworkEmbeddedCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    /* 436 */ {AsExtFn(&FrameworkEmbeddedIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    /* 437 */ {nullptr, 0, 0, "@VZdlg", 0, 0, 0, 0},
    /* 438 */ {&DialogBuiltin, 0, 0, "dialog", 1, kAnyCountNamed, 0, kAnyCount},
    /* 439 */ {&DialogsetBuiltin, 0, 0, "dialogset", 0, kAnyCountNamed, 1, 1},
    /* 440 */ {},
};
// The labels run from 248 to 440, which makes 193 entries: 192 records and the empty one at the
// end. The check sees only the number of entries, so two swapped records or a wrong label would
// still pass. Adding a record shifts all those behind it and calls for new labels and a new
// kFrameworkMainTableRecords. The repeated 3-D records lie 56 places after the first ones (plot3
// at 279 and 335, daspect at 298 and 354), so a change meant to be seen by name belongs in the
// first set.
static_assert(sizeof kLibrary / sizeof kLibrary[0] ==
              kFrameworkMainTableRecords - kFrameworkLibraryFirstRecord + 1);

// A table of its own, apart from the main one, so its records have no labels and take no places in
// the library's numbering. Its first record has a name but no function, like records 248, 362 and
// 437 of the library. A null function therefore does not mean the end of a table; the end is the
// record that is empty altogether.
const ExtFunctionRecord kFigure[] = {
    {nullptr, 0, 0, "!Vizimath", 0, 0, 0, 0},
    {&FigureBuiltin, 0, 0, "figure", 0, 1, 0, 1},
    {&DrawnowBuiltin, 0, 0, "drawnow", 0, 1, 0, 0},
    {&CurrentfigureBuiltin, 0, 0, "currentfigure", 0, 1, 0, 1},
    {&FiguretitleBuiltin, 0, 0, "figuretitle", 1, 1, 0, 0},
    {&VzloadBuiltin, 0, 0, "vzload", 1, 1, 0, 1},
    {},
};
// Six records and the empty one make seven entries, so kFigureTableRecords counts the heading
// record but not the end. A command added here raises the constant by one; if the end record were
// dropped instead, the count would no longer fit and the build would stop.
static_assert(sizeof kFigure / sizeof kFigure[0] == kFigureTableRecords + 1);

}  // namespace

// The pointer is to the library's first record, not to the start of the main table, so a label has
// to be reduced by 248 to index it: plot, labelled 261, is element 13. No count comes with it; a
// caller relies on the end record or on the constants checked above. The array is static and
// constant, so the pointer stays valid for the whole run and is not to be freed.
const ExtFunctionRecord* FrameworkLibraryRecords() { return kLibrary; }
// Unlike the library, this is a complete table with its own heading and end, so its elements are
// indexed from 0: figure is element 1 and vzload element 5. The same static storage is returned to
// every caller, and nothing in it depends on a framework context.
const ExtFunctionRecord* FigureTable() { return kFigure; }

// Expects the whole main table, counted from its record 0, in writable memory with at least 248
// records; neither the pointer nor the length is checked. Passing the library's records instead
// would hit the wrong entries. Only the function words change, so names and counts must already be
// in place, and filling the core records after this call would undo it. All five indices lie below
// 248, so no library record is touched. The call stores the same words each time, so repeating it
// does no harm.
void PutFrameworkCoreRecords(ExtFunctionRecord* records) {
  // The hooks are passed through AsExtFn because a record has a single type of function word,
  // whatever the hook's own parameters are. The record's name is what tells the engine how to use
  // the word, so the hook has to go into the record that was laid out for it.
  records[0].function = AsExtFn(&StandardInputReadHook);
  // Only the word of the first record returned is copied, not its name or counts, so the record
  // keeps its own. The framework's messages do not come in here: they have a record of their own
  // in the library, labelled 249, whose word is made by MessageTableWord. The two tables thus stay
  // separate, each behind its own record.
  records[1].function = EngineMessageTableHooks()[0].function;
  // A second read hook beside the one in record 0, with the message table's record between them.
  // Their order in the table is part of the layout, so the two are not interchangeable even though
  // both are stored in the same way.
  records[2].function = AsExtFn(&InputDataReadHook);
  // Stored without AsExtFn, as its address already has the type of the function word; a change to
  // its signature would therefore be caught by the compiler here, just as for the builtins listed
  // directly in the library.
  records[16].function = &FindstrBuiltin;
  // Record 247 is the last one before the library, whose first label is 248. If
  // kFrameworkLibraryFirstRecord ever moves, this index does not follow by itself: it is a plain
  // number, as are the other four, and no assertion ties them to the layout of the core records.
  records[247].function = AsExtFn(&ReadAppLibraryHook);
}

}  // namespace oxe
