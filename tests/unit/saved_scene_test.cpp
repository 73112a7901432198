// A failed rebuild of the scene puts back every setting the last good
// script made: the real reload (reload_scene) on script files, through the
// real interpreter.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/interpreter.h"
#include "app/scene_script.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "tests/support/mesh_triangles.h"
#include "tests/support/run_program.h"
#include "trace/primitives.h"

namespace {

// Writes one labelled line "name x y z", so a vector that differs shows up in the failed
// comparison under its own name.
void print_vec(std::ostringstream &out, const char *name, vec3 v)
{
    out << name << ' ' << v.x << ' ' << v.y << ' ' << v.z << '\n';
}

// Every value rayctl, raycam and raylight set, and the tables' counts, one
// line each, so a difference names its field.
std::string settings_now()
{
    // Reads the globals and dereferences current_camera, so current_camera must be non-null when
    // this runs; here both calls come after the good script has run.
    std::ostringstream out;
    out << "trace_quality " << trace_quality << "\nlensflares " << lensflares << "\nforce_fps "
        << force_fps << "\nindex_shadows " << index_shadows << "\npixel_edges " << pixel_edges
        << "\nframe_command " << frame_command << '\n';
    print_vec(out, "camera_from", camera_from);
    print_vec(out, "camera_lookat", camera_lookat);
    print_vec(out, "fog_color", fog_color);
    out << "fog_start " << fog_start << "\nfog_scale " << fog_scale << '\n';
    print_vec(out, "camera.dir", current_camera->dir);
    print_vec(out, "camera.from", current_camera->from);
    print_vec(out, "camera.up", current_camera->up);
    out << "camera.half_height " << current_camera->half_height << "\ncamera.aspect "
        << current_camera->aspect << '\n';
    print_vec(out, "view_right", view_right);
    print_vec(out, "view_up", view_up);
    out << "half_width " << half_width << "\nview_half_height " << view_half_height << '\n';
    // Only occupied slots are printed, so a light that exists in just one of the two states
    // appears as a whole extra "light i" block, such as slot 5 from the failing script.
    for (int i = 0; i < max_lights; i++) {
        if (!light_slots[i]) continue;
        out << "light " << i << '\n';
        print_vec(out, " position", light_slots[i]->position);
        print_vec(out, " color", light_slots[i]->color);
        out << " maxdist " << light_slots[i]->maxdist << '\n';
    }
    // The counts catch objects and materials that the failing script added and that stayed in the
    // tables.
    out << "objects " << object_count << " aux " << aux_object_count << " materials "
        << material_count << '\n';
    return out.str();
}

// Every option of rayctl, raycam and raylight away from its start-up value.
const char good_script[] =
    "rayctl -trace_quality 4 -lensflares 0 -force_fps 12 -index_shadows 0 -pixel_edges 0 "
    "-command {set ::frames 1}\n"
    "raycam -from 1 -2 -7 -lookat 0.5 -1 0 -fog_color 0.1 0.2 0.3 -fog_start 9 -fog_depth 40\n"
    "raylight 2 -position 3 -4 5 -color 10 20 30\n"
    "raymat red -color 1 0 0 -self_ilum 1\n"
    "rayobj red -create sphere -center 0 0 3 -radius 1\n";

// The same options to other values, then a failure.
const char failing_script[] =
    "rayctl -trace_quality 16 -lensflares 1 -force_fps 30 -index_shadows 1 -pixel_edges 1 -command {}\n"
    "raycam -from 4 -4 -4 -lookat 0 0 0 -fog_color 1 1 1 -fog_start 1 -fog_depth 5\n"
    "raylight 2 -position 0 0 0 -color 1 1 1\n"
    "raylight 5 -position 1 1 1 -color 1 1 1\n"
    "raymat blue -color 0 0 1 -self_ilum 1\n"
    "rayobj blue -create sphere -center 0 0 5 -radius 2\n"
    "error broken\n";

TEST(saved_scene, a_failed_reload_puts_back_every_setting_of_the_last_good_script)
{
    std::string dir = make_temp_dir("saved_scene");
    std::string path = dir + "/defs.tcl";
    // Starts from start-up values, so the snapshot holds only what the good script set.
    reset_program_state();
    scene_interp = create_interpreter(0);
    // The good script must succeed, because the settings it leaves are the state that the failed
    // reload has to restore.
    ASSERT_EQ(Tcl_Eval(scene_interp, good_script), TCL_OK) << Tcl_GetStringResult(scene_interp);
    std::string before = settings_now();

    // Only the folder and file paths are filled in; snprintf cuts a path that is too long for the
    // fixed arrays instead of overrunning them.
    scene_script scene = {};
    std::snprintf(scene.where.folder, sizeof scene.where.folder, "%s", dir.c_str());
    std::snprintf(scene.where.file, sizeof scene.where.file, "%s", path.c_str());
    // Every command of the failing script changes a setting before its last line, "error broken",
    // makes the evaluation fail.
    write_file(path, failing_script);
    std::string error;
    // A failed reload still returns 0, and the message reaches error; it must carry the text of
    // the script's error command.
    ASSERT_EQ(reload_scene(&scene, &error), 0);
    EXPECT_NE(error.find("broken"), std::string::npos) << error;
    EXPECT_EQ(settings_now(), before);

    // Clears the global interpreter and the program state so that later tests do not inherit this
    // scene.
    Tcl_DeleteInterp(scene_interp);
    scene_interp = nullptr;
    reset_program_state();
}

// A mesh's triangles come back too, with their normals and texels: the
// failing script's mesh took the same slot with other normals.
TEST(saved_scene, a_failed_reload_puts_back_the_normals_and_texels_of_mesh_triangles)
{
    // Both files describe one triangle on the same vertices and differ only in their normal and
    // texel lines, so the restored triangle shows which file it came from.
    std::string dir = make_temp_dir("saved_mesh");
    write_file(dir + "/up.obj",
               "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 1\nf 1/1/1 2/1/1 3/1/1\n");
    write_file(dir + "/side.obj",
               "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\nvt 0.5 0\nf 1/1/1 2/1/1 3/1/1\n");
    reset_program_state();
    scene_interp = create_interpreter(0);
    // Loading up.obj here makes its triangle part of the last good state.
    ASSERT_EQ(Tcl_Eval(scene_interp, ("raymesh m -file " + dir + "/up.obj").c_str()), TCL_OK)
        << Tcl_GetStringResult(scene_interp);

    scene_script scene = {};
    std::string path = dir + "/defs.tcl";
    std::snprintf(scene.where.folder, sizeof scene.where.folder, "%s", dir.c_str());
    std::snprintf(scene.where.file, sizeof scene.where.file, "%s", path.c_str());
    // The failing script loads side.obj into the same mesh m before the error.
    write_file(path, "raymesh m -file " + dir + "/side.obj\nerror broken\n");
    std::string error;
    ASSERT_EQ(reload_scene(&scene, &error), 0);
    EXPECT_NE(error.find("broken"), std::string::npos) << error;
    // Exactly one auxiliary object remains, the restored mesh, in the first auxiliary slot.
    EXPECT_EQ(aux_object_count, aux_base + 1);
    const placed_triangle t = mesh_triangles(aux_base).at(0);
    // A normal with x 0 and z 1 matches up.obj's "vn 0 0 1", not side.obj's "vn 1 0 0".
    EXPECT_EQ(t.n[0].x, 0);
    EXPECT_EQ(t.n[0].z, 1);
    EXPECT_EQ(t.texel[2].u, 0);
    EXPECT_EQ(t.texel[2].v, 0);

    // Same cleanup as the first test.
    Tcl_DeleteInterp(scene_interp);
    scene_interp = nullptr;
    reset_program_state();
}

}  // namespace
