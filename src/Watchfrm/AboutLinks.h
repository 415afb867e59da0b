#pragma once
// Where the About page's links lead. Its picture (tools/draw-images) writes them from here
// and its click areas open them from here, so what a click opens is what the page shows.
namespace qelvane::about {

inline constexpr char kWebPage[] = "https://www.example.org/qelvane";
// The web page as the picture's title line writes it.
inline constexpr char kWebPageShort[] = "www.example.org/qelvane";
inline constexpr char kMailAddress[] = "qelvane@example.org";

}  // namespace qelvane::about
