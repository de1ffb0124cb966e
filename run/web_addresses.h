// The web addresses that the run writes into its texts and files.
#pragma once

#include <string_view>

namespace norvel::web {

// The maker's own site, where the sibling tool and these maps are described.
inline constexpr std::string_view kMakerSite = "http://www.example.org";

inline constexpr std::string_view kGeocoderPage = "http://www.gpsvisualizer.com/geocoder/";
inline constexpr std::string_view kMapInputPage = "http://www.gpsvisualizer.com/map_input?form=data";
inline constexpr std::string_view kMakerMapsPath = "/maps/index";
inline constexpr std::string_view kKmlNamespace = "http://www.opengis.net/kml/2.2";
inline constexpr std::string_view kMapServiceIcon = "http://maps.google.com/mapfiles/kml/pal2/icon18.png";
inline constexpr std::string_view kMakerIconPath = "/gmaps/icon24.gif";

}  // namespace norvel::web
