#!/usr/bin/python3
"""The manifests in deploy/kubernetes parse, name the image that `make image`
builds, and agree with each other and with the server on names and ports."""
import pathlib
import re
import sys
import unittest

import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
MANIFESTS = ROOT / "deploy" / "kubernetes"


def load_all():
    documents = {}
    for path in sorted(MANIFESTS.glob("*.yaml")):
        for document in yaml.safe_load_all(path.read_text()):
            documents[document["kind"]] = document
    return documents


class KubernetesManifestsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.documents = load_all()
        cls.deployment = cls.documents["Deployment"]
        cls.pod = cls.deployment["spec"]["template"]["spec"]
        cls.container = cls.pod["containers"][0]

    def test_every_kind_is_there_and_nothing_is_left_to_fill_in(self):
        self.assertEqual(set(self.documents),
                         {"Deployment", "Service", "Secret", "HorizontalPodAutoscaler"})
        for path in MANIFESTS.glob("*.yaml"):
            self.assertNotRegex(path.read_text(), r"@[A-Z_]+@", path.name)

    def test_the_image_is_the_one_make_image_builds(self):
        version = re.search(r"project\(lumiscribe VERSION ([0-9.]+)",
                            (ROOT / "CMakeLists.txt").read_text()).group(1)
        self.assertEqual(self.container["image"], f"localhost/lumiscribe-ocr-server:{version}")
        image_script = (ROOT / "scripts" / "image").read_text()
        self.assertIn("image=localhost/lumiscribe-ocr-server:$version", image_script)

    def test_ports_probes_and_service_agree_with_the_server_arguments(self):
        arguments = self.container["args"]
        listen = arguments[arguments.index("--listen") + 1]
        port = int(listen.rsplit(":", 1)[1])
        named = {p["name"]: p["containerPort"] for p in self.container["ports"]}
        self.assertEqual(named["http"], port)
        self.assertEqual(self.container["readinessProbe"]["httpGet"]["path"], "/healthz")
        self.assertIn(self.container["readinessProbe"]["httpGet"]["port"], ("http", port))
        self.assertIn("tcpSocket", self.container["livenessProbe"])
        service = self.documents["Service"]["spec"]
        self.assertEqual(service["ports"][0]["targetPort"], "http")
        self.assertEqual(service["selector"],
                         self.deployment["spec"]["selector"]["matchLabels"])

    def test_the_token_key_comes_from_the_secret(self):
        arguments = self.container["args"]
        key_file = pathlib.PurePosixPath(arguments[arguments.index("--token-key") + 1])
        mounts = {m["name"]: m["mountPath"] for m in self.container["volumeMounts"]}
        volumes = {v["name"]: v for v in self.pod["volumes"]}
        self.assertEqual(str(key_file.parent), mounts["token-key"])
        # The server refuses a key its group may read, and the secret's files
        # are group-readable: the init container copies the key, mode 0400,
        # from the secret into the folder the server reads it from.
        copy = self.pod["initContainers"][0]
        self.assertEqual(copy["image"], self.container["image"])
        command = copy["command"]
        self.assertEqual(command[:3], ["install", "-m", "0400"])
        self.assertEqual(command[-1], str(key_file))
        copy_mounts = {m["name"]: m["mountPath"] for m in copy["volumeMounts"]}
        self.assertEqual(copy_mounts["token-key"], mounts["token-key"])
        secret_source = pathlib.PurePosixPath(command[-2])
        self.assertEqual(str(secret_source.parent), copy_mounts["token-key-secret"])
        secret = self.documents["Secret"]
        self.assertEqual(volumes["token-key-secret"]["secret"]["secretName"],
                         secret["metadata"]["name"])
        self.assertIn(secret_source.name, secret["stringData"])

    def test_stopping_outlasts_the_pause_and_the_autoscaler_targets_the_deployment(self):
        pause = int(self.container["lifecycle"]["preStop"]["exec"]["command"][-1])
        self.assertGreater(self.pod["terminationGracePeriodSeconds"], pause + 300)
        target = self.documents["HorizontalPodAutoscaler"]["spec"]["scaleTargetRef"]
        self.assertEqual((target["kind"], target["name"]),
                         ("Deployment", self.deployment["metadata"]["name"]))
        self.assertIn("cpu", self.container["resources"]["requests"])
        self.assertIn("memory", self.container["resources"]["requests"])


if __name__ == "__main__":
    sys.exit(unittest.main())
