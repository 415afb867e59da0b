#pragma once
// The watch control on the virtual camera, as the graph tests set it up.
#include <QStringList>
#include <gtest/gtest.h>

#include "GstPtr.h"
#include "VideoWatchWindow.h"
#include "VirtualCamera.h"

namespace qelvane {

// GStreamer with the virtual camera registered (once a process).
inline void UseVirtualCameras() {
  EnsureGstInit();
  ASSERT_TRUE(RegisterVirtualCameras());
}

// Chooses the virtual camera and, when given, its watching and recording formats.
inline void ChooseVirtualCamera(TVideoWatchWindow& VW, int format = -1, int recordFormat = -1) {
  QStringList cameras;
  VW.GetVideoInputDeviceList(&cameras);
  const int index = static_cast<int>(cameras.indexOf(QString::fromUtf8(kVirtualCameraName)));
  ASSERT_GE(index, 0) << cameras.join(", ").toStdString();
  VW.SetVideoInputDeviceIndex(index);
  if (format >= 0) VW.SetVideoDescriptionIndex(format);
  if (recordFormat >= 0) VW.SetVideoRecDescriptionIndex(recordFormat);
}

}  // namespace qelvane
