#include "ui/ProgramIcon.h"

#include <gtk/gtk.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

namespace ui {
namespace {

std::string IconFile(const std::string& folder, const std::string& sizeFolder, const char* extension) {
  return folder + "/icons/hicolor/" + sizeFolder + "/apps/quillet-transfer" + extension;
}

std::string PngOf(const std::string& folder, int size) {
  return IconFile(folder, std::to_string(size) + "x" + std::to_string(size), ".png");
}

}  // namespace

wxBitmapBundle ProgramIcon(int size, const std::string& programFolder) {
  // A missing or broken icon file is no reason for an error box.
  wxLogNull quiet;
  const std::string svgPath = IconFile(programFolder, "scalable", ".svg");
  if (wxFileExists(svgPath)) {
    wxBitmapBundle svg = wxBitmapBundle::FromSVGFile(svgPath, wxSize(size, size));
    if (svg.IsOk()) return svg;
  }
  // The smallest PNG that is large enough, else the largest there is.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (int png : {16, 22, 24, 32, 48, 64, 128, 256}) {
    if (png < size && png != 256) continue;
    const std::string path = PngOf(programFolder, png);
    wxImage image;
    if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG)) continue;
    if (png != size) image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmapBundle(wxBitmap(image));
  }
  return wxBitmapBundle();
}

void UseProgramIconForWindows(const std::string& programFolder) {
  // GTK gives the default icon to every window it makes after this, the
  // file chooser's and the message boxes' too.
  GList* icons = nullptr;
  for (int size : {16, 32, 48, 128}) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(PngOf(programFolder, size).c_str(), nullptr);
    if (pixbuf) icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return;
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace ui
