// The camera of a scene whose script never aimed it
// (trace/default_camera.cpp).
#pragma once

// For a scene whose script never aimed the camera: the eye in front of the
// scene (toward -z from it, far enough for the 45 degree view to hold it)
// and the target at the centre of the bounds of its objects of finite
// extent (the origin with a unit radius when there are none).  Sets the
// raycam points and aims the camera at them; returns 0, doing nothing,
// when the camera was aimed.
int aim_camera_at_scene();
