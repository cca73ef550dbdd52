// The main function of the benchmarks that paint with Qt: without a display
// the picture machinery runs on the offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

inline int RunBenchmarksOffscreen(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
