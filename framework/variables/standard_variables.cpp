#include "framework/variables/standard_variables.h"

namespace oxe {
namespace {

// 2 to 43: the variables of the current event; 100 to 108: those stored per
// instance. The order is the order of entry into the name table.
constexpr StandardVariableEntry kTable[kStandardVariableCount + 1] = {
    {2, "_z"},          {3, "_z0"},        {4, "_z1"},        {5, "_x"},          {6, "_x0"},
    {7, "_x1"},         {8, "_y"},         {9, "_y0"},        {10, "_y1"},        {11, "_theta"},
    {12, "_theta0"},    {13, "_theta1"},   {14, "_rho"},      {15, "_rho0"},      {16, "_rho1"},
    {17, "_p0"},        {18, "_p1"},       {19, "_kx"},       {20, "_ky"},        {21, "_kz"},
    {22, "_dx"},        {23, "_dy"},       {24, "_dz"},       {25, "_q"},         {26, "_v"},
    {29, "_id"},        {30, "_nb"},       {31, "_ix"},       {27, "_m"},         {28, "_event"},
    {32, "_param"},     {33, "_key"},      {34, "_fd"},       {35, "_path"},      {36, "_width"},
    {37, "_height"},    {38, "_xdata"},    {39, "_xdatatype"}, {40, "_msg"},      {41, "_cursor"},
    {42, "_idlerate"},  {43, "_idleamount"}, {100, "_pl"},    {102, "_ssync"},    {101, "_ppl"},
    {103, "_3d"},       {104, "_title"},   {105, "_version"}, {106, "_help"},     {107, "_vzpath"},
    {108, "_vzdpath"},  {-1, ""},
};

}  // namespace

const StandardVariableEntry* StandardVariableTable() { return kTable; }

}  // namespace oxe
