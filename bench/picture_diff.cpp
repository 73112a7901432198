// How far two pictures of the same size (binary PPM, as the program's
// snapshots) are apart: the share of pixels whose three channels all lie
// within N levels of the other's (default 2), the pixels beyond, and the
// largest difference.  With a third file, writes there a picture of the
// pixels beyond N: white where they differ, the first picture dimmed
// elsewhere.
//
//   picture_diff A.ppm B.ppm [levels] [mask.ppm]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ppm {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_ppm(const char *path, ppm *p)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    int maxval = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &p->width, &p->height, &maxval) == 3 && maxval == 255 &&
              std::fgetc(f) != EOF && p->width > 0 && p->height > 0;
    if (ok) {
        p->rgb.resize(static_cast<size_t>(p->width) * p->height * 3);
        ok = std::fread(p->rgb.data(), 1, p->rgb.size(), f) == p->rgb.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: picture_diff A.ppm B.ppm [levels] [mask.ppm]\n");
        return 2;
    }
    ppm a, b;
    if (!read_ppm(argv[1], &a) || !read_ppm(argv[2], &b)) {
        std::fprintf(stderr, "picture_diff: cannot read %s or %s as binary PPM\n", argv[1],
                     argv[2]);
        return 1;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "picture_diff: sizes differ\n");
        return 1;
    }
    const int levels = argc > 3 ? std::atoi(argv[3]) : 2;
    const size_t pixels = static_cast<size_t>(a.width) * a.height;
    size_t beyond = 0;
    int largest = 0;
    std::vector<unsigned char> mask(a.rgb.size());
    for (size_t p = 0; p < pixels; p++) {
        int worst = 0;
        for (int k = 0; k < 3; k++) {
            int d = std::abs(int(a.rgb[3 * p + k]) - int(b.rgb[3 * p + k]));
            if (d > worst) worst = d;
        }
        if (worst > largest) largest = worst;
        for (int k = 0; k < 3; k++) {
            mask[3 * p + k] =
                worst > levels ? 255 : static_cast<unsigned char>(a.rgb[3 * p + k] / 4);
        }
        if (worst > levels) beyond++;
    }
    std::printf("%.4f %zu %d\n", 100.0 * double(pixels - beyond) / double(pixels), beyond, largest);
    if (argc > 4) {
        FILE *f = std::fopen(argv[4], "wb");
        if (!f) return 1;
        std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
        std::fwrite(mask.data(), 1, mask.size(), f);
        std::fclose(f);
    }
    return 0;
}
